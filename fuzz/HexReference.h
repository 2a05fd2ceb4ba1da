// HexReference.h: a plain, slow reading of the "%x" rule that the fuzz
// targets hold the console's fast readers to: leading white space skipped,
// optional sign, optional "0x"/"0X", hexadecimal digits of either case, the
// low 32 bits kept, a minus sign giving the two's complement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fuzzref {

inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct HexRead {
    std::uint32_t value;
    std::size_t end; // position after the characters the conversion took
};

// One conversion at `pos`; nothing when no hexadecimal digit follows the
// white space and the sign. "0x" before a non-digit reads as the 0.
inline std::optional<HexRead> ReadHex(std::string_view text, std::size_t pos = 0)
{
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    if (pos >= text.size() || HexDigit(text[pos]) < 0)
        return std::nullopt;
    if (text[pos] == '0' && pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X'))
        pos += 2;
    std::uint32_t value = 0;
    while (pos < text.size() && HexDigit(text[pos]) >= 0)
        value = (value << 4) | static_cast<std::uint32_t>(HexDigit(text[pos++]));
    return HexRead{negative ? 0u - value : value, pos};
}

} // namespace fuzzref
