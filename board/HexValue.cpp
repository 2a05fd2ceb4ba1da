// HexValue.cpp: hexadecimal reading and writing of the memory-map values.
#include "board/HexValue.h"

#include <cstdio>

namespace {

// Converts memory-map values between text and 32-bit words. Reading skips leading white space,
// takes an optional sign and 0x, then gathers digits up to the first other character, so it never
// fails and gives 0 where no digit stands. Writing gives upper-case digits without prefix or
// padding.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::uint32_t ParseHexValue(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;

    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Skipping "0x" before a non-digit ("0xg") gives 0, as reading the 0 would.
    if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X'))
        pos += 2;

    std::uint32_t value = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = HexDigit(text[pos]);
        if (digit < 0)
            break;
        // A ninth digit shifts the first one out: 123456789 reads as 23456789.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    // Unsigned subtraction wraps, so -1 becomes FFFFFFFF.
    return negative ? 0u - value : value;
}

std::string FormatHexValue(std::uint32_t value)
{
    // Eight digits and the terminating NUL.
    char text[9];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}
