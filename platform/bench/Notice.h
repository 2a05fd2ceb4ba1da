// Notice.h: how the libraries tell the operator something on stderr: one
// line, led by the program's name.
#pragma once

#include <string_view>

namespace bench {

// The running program's file name ("mastertest" when it has none).
const char *ProgramName();

// Writes "PROGRAM: TEXT" and a line end to stderr.
void Tell(std::string_view text);

} // namespace bench
