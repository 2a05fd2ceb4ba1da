// HexScan.h: the one reading rule of a hexadecimal value ("%x"), written once
// for any character source: the text lists read it from a line, the frame
// and start-up files from a stream.
#pragma once

#include <array>
#include <cstdint>

namespace hexscan {

// White space as the C locale's isspace() sees it.
constexpr bool IsSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr std::array<std::int8_t, 256> kDigitValues = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        table[c] = static_cast<std::int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        table[c] = static_cast<std::int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] = static_cast<std::int8_t>(c - 'A' + 10);
    return table;
}();

// -1 for anything that is not a hexadecimal digit, the end (-1) included.
constexpr int DigitValue(int c)
{
    return c >= 0 && c < 256 ? kDigitValues[static_cast<unsigned>(c)] : -1;
}

// Reads one value from `in`, which gives Peek() (the next character as an
// unsigned char, or -1 at the end) and Advance(). Leading white space is
// skipped; then an optional sign, an optional "0x"/"0X" after a leading 0,
// and hexadecimal digits up to the first other character. The value is
// taken modulo 2^32 however many digits there are; a minus sign gives the
// two's complement. "0x" not followed by a digit reads as 0 with the "0x"
// consumed, as the C library's reading does. False, with `value` untouched,
// when no digit follows the white space and sign; the sign is then consumed.
template <class Source>
constexpr bool ScanValue(Source &in, std::uint32_t &value)
{
    int c = in.Peek();
    while (IsSpace(c)) {
        in.Advance();
        c = in.Peek();
    }
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        in.Advance();
        c = in.Peek();
    }
    if (DigitValue(c) < 0)
        return false;
    if (c == '0') {
        in.Advance();
        c = in.Peek();
        if (c == 'x' || c == 'X') {
            in.Advance();
            c = in.Peek();
        }
    }
    std::uint32_t result = 0;
    for (int digit = DigitValue(c); digit >= 0; digit = DigitValue(c)) {
        result = result * 16u + static_cast<std::uint32_t>(digit);
        in.Advance();
        c = in.Peek();
    }
    value = negative ? 0u - result : result;
    return true;
}

// A source over a range of characters in memory.
struct TextSource {
    const char *pos;
    const char *end;
    constexpr int Peek() const { return pos < end ? static_cast<unsigned char>(*pos) : -1; }
    constexpr void Advance() { ++pos; }
};

} // namespace hexscan
