// Operands.cpp: hexadecimal and decimal operands, and card positions.
#include "cli/Operands.h"

#include <algorithm>
#include <charconv>

#include "rules/HexScan.h"

namespace cli {

bool ReadHexOperand(std::string_view word, std::uint32_t max, std::uint32_t &value)
{
    hexscan::TextSource in{word.data(), word.data() + word.size()};
    std::uint32_t read = 0;
    // The scan has to use up the whole word: anything left over makes it no operand.
    if (word.empty() || hexscan::IsSpace(static_cast<unsigned char>(word[0])) || !hexscan::ScanValue(in, read) ||
        in.pos != in.end)
        return false;
    // Sign and prefix are taken off only to count the digits; the value stays the one scanned.
    std::string_view digits = word;
    if (digits[0] == '+' || digits[0] == '-')
        digits.remove_prefix(1);
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    // "0x" alone reads as 0 by the "%x" rule; as an operand it is a value
    // forgotten, not a zero.
    if (digits.empty())
        return false;
    // Leading zeros do not count: 00000000001 has 1 significant digit and 000 has none, while
    // 100000000 has 9 and is refused because it needs more than 32 bits.
    const std::size_t significant = digits.size() - std::min(digits.find_first_not_of('0'), digits.size());
    if (significant > 8 || read > max)
        return false;
    value = read;
    return true;
}

bool ReadDecimal(std::string_view word, std::uint32_t min, std::uint32_t max, std::uint32_t &value)
{
    std::uint32_t read = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), read);
    // from_chars takes no sign, space or 0x here: +5 fails, 4294967296 is out of range, and 12a
    // stops before the end of the word.
    if (error != std::errc() || end != word.data() + word.size() || word.empty() || read < min || read > max)
        return false;
    value = read;
    return true;
}

std::string ReadPosition(std::string_view word, CardPosition &position)
{
    const PositionFault fault = ReadCardPosition(word, position);
    return fault == PositionFault::None ? std::string() : "-s \"" + std::string(word) + "\": " + PositionFaultText(fault);
}

} // namespace cli
