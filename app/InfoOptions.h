// InfoOptions.h: the two arguments the console answers without a window:
// --help and --version. Any other argument is ignored, as before.
#pragma once

#include <optional>
#include <string>

// The text to print for the first --help (or -h) or --version among the
// arguments, or nothing when there is neither.
std::optional<std::string> InfoOptionText(int argc, const char *const *argv);
