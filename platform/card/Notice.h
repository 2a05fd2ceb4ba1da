// Notice.h: how the libraries tell the operator something on stderr: one
// line, led by the program's name.
#pragma once

#include <string>
#include <string_view>

namespace bench {

// The running program's file name ("mastertest" when it has none).
const char *ProgramName();

// The text with its control characters written as \xHH, so that a value
// from the environment cannot drive the terminal it is reported on.
std::string Printable(std::string_view text);

// Writes "PROGRAM: TEXT" and a line end to stderr.
void Tell(std::string_view text);

} // namespace bench
