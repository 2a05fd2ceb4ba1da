// CardPosition.cpp: the card position grammar and its one printed form.
#include "rules/CardPosition.h"

#include <cstdio>

#include "rules/HexScan.h"

namespace {

// 1 to `maxDigits` hexadecimal digits, nothing else (no sign, no 0x): the
// fields of a PCI address.
bool ReadField(std::string_view word, std::size_t maxDigits, std::uint32_t &value)
{
    if (word.empty() || word.size() > maxDigits)
        return false;
    std::uint32_t read = 0;
    for (const char c : word) {
        const int digit = hexscan::DigitValue(static_cast<unsigned char>(c));
        if (digit < 0)
            return false;
        read = read * 16 + std::uint32_t(digit);
    }
    value = read;
    return true;
}

// Splits `rest` at `separator` into at most `most` fields: their count, or
// 0 for more.
std::size_t Split(std::string_view rest, char separator, std::string_view (&fields)[3], std::size_t most)
{
    std::size_t count = 0;
    for (;;) {
        const std::size_t at = rest.find(separator);
        if (count == most - 1 && at != std::string_view::npos)
            return 0;
        fields[count++] = rest.substr(0, at);
        if (at == std::string_view::npos)
            return count;
        rest.remove_prefix(at + 1);
    }
}

} // namespace

PositionFault ReadCardPosition(std::string_view word, CardPosition &position)
{
    std::string_view rest = word;
    std::uint32_t function = 0;
    if (const std::size_t dot = rest.find('.'); dot != std::string_view::npos) {
        if (!ReadField(rest.substr(dot + 1), 1, function) || function > 7)
            return PositionFault::Malformed;
        rest = rest.substr(0, dot);
    }
    std::string_view fields[3];
    std::size_t count = 0;
    if (rest.find('/') == std::string_view::npos)
        count = Split(rest, ':', fields, 3);
    else if (rest.find(':') == std::string_view::npos) // BB/SS: bus and slot both, no domain
        count = Split(rest, '/', fields, 2);
    if (count == 0)
        return PositionFault::Malformed;
    std::uint32_t domain = 0;
    std::uint32_t bus = 0;
    std::uint32_t slot = 0;
    const bool read = ReadField(fields[count - 1], 2, slot) && slot <= 0x1F &&
                      (count < 2 || ReadField(fields[count - 2], 2, bus)) &&
                      (count < 3 || ReadField(fields[0], 4, domain));
    if (!read)
        return PositionFault::Malformed;
    if (domain != 0)
        return PositionFault::OtherDomain;
    if (function != 0)
        return PositionFault::OtherFunction;
    position = CardPosition{bus, slot};
    return PositionFault::None;
}

std::string PositionFaultText(PositionFault fault)
{
    switch (fault) {
    case PositionFault::None: return {};
    case PositionFault::Malformed:
        return "a card position is BB:SS in hexadecimal (bus 00-FF, slot 00-1F), as lspci writes and takes it: "
               "0a, 00:0a, 00:0a.0 or 0000:00:0a.0";
    case PositionFault::OtherDomain: return "the console's cards are in PCI domain 0000, the only one its scan looks at";
    case PositionFault::OtherFunction:
        return "a card is function 0 of its slot, the only one the console's scan looks at";
    }
    return {};
}

std::string CardPositionText(std::uint32_t bus, std::uint32_t slot)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x:%02x.0", unsigned(bus & 0xFF), unsigned(slot & 0xFF));
    return text;
}
