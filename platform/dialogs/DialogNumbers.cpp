// DialogNumbers.cpp: how the numeric fields read and write their texts:
// the first 31 characters, blanks and tabs around the number, decimal only,
// the C locale whatever the user's locale.
#include <charconv>
#include <cstdint>
#include <limits>

#include "platform/dialogs/DataExchange.h"

namespace dlg {

namespace {

constexpr std::size_t kFieldChars = 31;

// The first `count` characters of a UTF-8 text.
std::string_view FirstChars(std::string_view text, std::size_t count)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80 && chars++ == count)
            return text.substr(0, i);
    }
    return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipBlanks(std::string_view text, std::size_t i)
{
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return i;
}

// Reads an optionally signed decimal integer whose magnitude must not pass
// `maxPositive` (or `maxNegative` with a minus sign). The rules that make a
// field fail: nothing but blanks may follow; a value of 0 needs the digit 0
// as the first character after the blanks; no overflow.
bool ParseInteger(std::string_view text, bool allowMinus, std::uint64_t maxPositive, std::uint64_t maxNegative,
                  bool &negative, std::uint64_t &magnitude)
{
    text = FirstChars(text, kFieldChars);
    std::size_t i = SkipBlanks(text, 0);
    const char first = i < text.size() ? text[i] : '\0';
    if (first == '-' && !allowMinus)
        return false;
    negative = first == '-';
    if (first == '+' || first == '-')
        ++i;
    magnitude = 0;
    bool overflow = false;
    const std::uint64_t limit = negative ? maxNegative : maxPositive;
    while (i < text.size() && IsDigit(text[i])) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
        overflow = overflow || magnitude > limit;
        if (overflow)
            magnitude = limit; // keeps the arithmetic bounded; the field fails anyway
        ++i;
    }
    if (magnitude == 0 && first != '0')
        return false;
    return !overflow && SkipBlanks(text, i) == text.size();
}

} // namespace

bool ParseDialogInt(std::string_view text, int &value)
{
    bool negative = false;
    std::uint64_t magnitude = 0;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    if (!ParseInteger(text, true, kMax, kMax + 1, negative, magnitude))
        return false;
    value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

bool ParseDialogUInt(std::string_view text, UINT &value)
{
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (!ParseInteger(text, false, std::numeric_limits<UINT>::max(), 0, negative, magnitude))
        return false;
    value = static_cast<UINT>(magnitude);
    return true;
}

bool ParseDialogDouble(std::string_view text, double &value)
{
    text = FirstChars(text, kFieldChars);
    std::size_t i = SkipBlanks(text, 0);
    const char first = i < text.size() ? text[i] : '\0';
    const bool negative = first == '-';
    if (first == '+' || first == '-')
        ++i;
    double parsed = 0;
    // Decimal digits or a decimal point must come first: no "inf", "nan"
    // and no hexadecimal form.
    if (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) {
        const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + text.size(), parsed,
                                               std::chars_format::general);
        if (ec == std::errc::result_out_of_range)
            return false;
        if (ec == std::errc{})
            i = static_cast<std::size_t>(ptr - text.data());
    }
    if (parsed == 0 && first != '0')
        return false;
    if (SkipBlanks(text, i) != text.size())
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

CString FormatDialogDouble(double value)
{
    char buffer[64];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return ec == std::errc{} ? CString(buffer, ptr) : CString();
}

} // namespace dlg
