// Notice.cpp: messages to the operator on stderr.
#include "platform/card/Notice.h"

#include <cerrno>
#include <cstdio>

namespace bench {

// Gives the operator messages one form: Tell prefixes the program's name, and Printable escapes
// control bytes for callers that quote outside text.
const char *ProgramName()
{
    return program_invocation_short_name != nullptr ? program_invocation_short_name : "mastertest";
}

std::string Printable(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        // Unsigned, so bytes from 0x80 up, as in UTF-8, don't compare as negative and get escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

void Tell(std::string_view text)
{
    std::fprintf(stderr, "%s: %.*s\n", ProgramName(), int(text.size()), text.data());
}

} // namespace bench
