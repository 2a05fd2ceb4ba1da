// HexValue.h: the memory-map edits' numbers as hexadecimal text, both ways.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Reads `text` as an unsigned 32-bit hexadecimal number: leading white space
// skipped, an optional sign, an optional "0x"/"0X", then hexadecimal digits
// up to the first other character. No digits give 0; a minus sign negates
// modulo 2^32; more than eight digits keep the low 32 bits.
std::uint32_t ParseHexValue(std::string_view text);

// Upper-case hexadecimal without leading zeros: 0 gives "0".
std::string FormatHexValue(std::uint32_t value);
