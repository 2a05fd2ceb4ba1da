// DumpText.cpp: the offset check of dump text.
#include "platform/machine/DumpText.h"

#include <cctype>

namespace bench {

namespace {

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Whether `text` starts with `pattern`, '#' standing for a hexadecimal
// digit (libpci's own test for a device line).
bool Matches(std::string_view text, std::string_view pattern)
{
    if (text.size() < pattern.size())
        return false;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] == '#' ? !IsHex(text[i]) : pattern[i] != text[i])
            return false;
    return true;
}

bool IsDeviceLine(std::string_view line)
{
    return Matches(line, "##:##.# ") || Matches(line, "####:##:##.# ") || Matches(line, "B## D## F##: ");
}

} // namespace

bool CheckDumpText(std::string_view text, std::string &error)
{
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (IsDeviceLine(line))
            continue;
        // A line that gives bytes: its first word ends with a colon.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            continue;
        const std::string_view offset = line.substr(0, colon);
        if (offset.find_first_of(" \t") != std::string_view::npos)
            continue;
        unsigned value = 0;
        bool valid = true;
        for (const char c : offset) {
            valid = valid && IsHex(c);
            if (!valid)
                break;
            value = value * 16 + unsigned(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                       : (c | 0x20) - 'a' + 10);
            if (value >= kDumpSpaceBytes)
                valid = false;
        }
        if (!valid) {
            // Shown up to a length that libpci's own lines never pass.
            error = "line " + std::to_string(number) + ": \"" + std::string(offset.substr(0, 32)) +
                    "\" is not an offset in hexadecimal below 1000";
            return false;
        }
    }
    return true;
}

} // namespace bench
