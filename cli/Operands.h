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

// -s: a card position by the one grammar (rules/CardPosition.h). Empty on
// success, else the message for -s.
std::string ReadPosition(std::string_view word, CardPosition &position);

} // namespace cli
