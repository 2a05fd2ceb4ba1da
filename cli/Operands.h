// Operands.h: the words mastertest-cli reads as numbers and card positions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"

namespace cli {

// A hexadecimal operand by the console's "%x" rule (either case, an
// optional sign and 0x), which must be a number from end to end, hold at
// least one digit and fit `max`. Leading zeros aside, more than eight
// digits do not fit.
bool ReadHexOperand(std::string_view word, std::uint32_t max, std::uint32_t &value);

// A decimal count from `min` to `max`, digits only.
bool ReadDecimal(std::string_view word, std::uint32_t min, std::uint32_t max, std::uint32_t &value);

// A card position in every form lspci writes and takes for one device:
// SS, BB:SS, BB:SS.F, DDDD:BB:SS.F (hexadecimal; a slot alone is on bus 00).
// The console scans domain 0000 and function 0 only, so another domain or
// function is refused. Empty on success, else the message for -s.
std::string ReadPosition(std::string_view word, CardPosition &position);

} // namespace cli
