// Notice.cpp: messages to the operator on stderr.
#include "platform/bench/Notice.h"

#include <cerrno>
#include <cstdio>

namespace bench {

const char *ProgramName()
{
    return program_invocation_short_name != nullptr ? program_invocation_short_name : "mastertest";
}

void Tell(std::string_view text)
{
    std::fprintf(stderr, "%s: %.*s\n", ProgramName(), int(text.size()), text.data());
}

} // namespace bench
