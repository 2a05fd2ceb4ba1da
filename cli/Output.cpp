// Output.cpp: the tool's error line, numbers and printed lines.
#include "cli/Output.h"

#include <cstdio>

namespace cli {

void PrintError(std::string_view where, std::string_view text)
{
    std::fprintf(stderr, "mastertest-cli: %.*s%.*s\n", int(where.size()), where.data(), int(text.size()),
                 text.data());
}

std::string StatusName(PlxStatus status)
{
    return "0x" + Hex(status, 1) + " (" + PlxStatusText(status) + ")";
}

std::string Hex(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.*X", digits, static_cast<unsigned>(value));
    return text;
}

std::vector<std::string> HexWords(const std::uint32_t *words, int count)
{
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(Hex(words[i], 8));
    return texts;
}

void PrintLines(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        std::printf("%s\n", line.c_str());
}

void PrintJson(const JsonObject &object)
{
    std::printf("%s\n", object.Str().c_str());
}

JsonObject CommandObject(const Command &command)
{
    JsonObject object;
    object.Text("command", VerbName(command.verb));
    return object;
}

int DeviceFailure(std::string_view where, const char *call, PlxStatus status)
{
    PrintError(where, std::string(call) + ": " + StatusName(status));
    return kExitDevice;
}

} // namespace cli
