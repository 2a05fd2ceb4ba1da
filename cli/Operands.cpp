// Operands.cpp: hexadecimal and decimal operands, and card positions.
#include "cli/Operands.h"

#include <algorithm>
#include <charconv>

#include "rules/HexScan.h"

namespace cli {

namespace {

// 1 to `maxDigits` hexadecimal digits, nothing else (no sign, no 0x): the
// fields of a PCI address.
bool ReadAddressField(std::string_view word, std::size_t maxDigits, std::uint32_t &value)
{
    // The length also bounds the sum: callers allow at most 4 digits, so it cannot pass 0xFFFF.
    if (word.empty() || word.size() > maxDigits)
        return false;
    std::uint32_t read = 0;
    for (const char c : word) {
        const int digit = hexscan::DigitValue(static_cast<unsigned char>(c));
        if (digit < 0)
            return false;
        read = read * 16 + std::uint32_t(digit);
    }
    // Written only when all digits were good; a refused field leaves the caller's value alone.
    value = read;
    return true;
}

} // namespace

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
    const std::string quoted = "-s \"" + std::string(word) + "\": ";
    const std::string malformed = quoted + "a card position is BB:SS in hexadecimal (bus 00-FF, slot 00-1F), as "
                                           "lspci writes and takes it: 0a, 00:0a, 00:0a.0 or 0000:00:0a.0";
    std::string_view rest = word;
    std::uint32_t function = 0;
    // The function is cut off first, so that only fields between colons remain.
    if (const std::size_t dot = rest.find('.'); dot != std::string_view::npos) {
        if (!ReadAddressField(rest.substr(dot + 1), 1, function) || function > 7)
            return malformed;
        rest = rest.substr(0, dot);
    }
    std::string_view fields[3];
    std::size_t count = 0;
    for (;;) {
        const std::size_t colon = rest.find(':');
        // The third field may hold no further colon: a fourth would not fit in fields.
        if (count == 2 && colon != std::string_view::npos)
            return malformed;
        fields[count++] = rest.substr(0, colon);
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    std::uint32_t domain = 0;
    std::uint32_t bus = 0;
    std::uint32_t slot = 0;
    // Fields are read from the right, since the slot is always last: 0000:00:0a.0 gives slot 10,
    // bus 0, domain 0, and 0a alone leaves bus and domain 0. An empty field, as in :0a, is
    // refused.
    const bool read = ReadAddressField(fields[count - 1], 2, slot) && slot <= 0x1F &&
                      (count < 2 || ReadAddressField(fields[count - 2], 2, bus)) &&
                      (count < 3 || ReadAddressField(fields[0], 4, domain));
    if (!read)
        return malformed;
    // Well formed but out of reach, so the message says why instead of explaining the format.
    if (domain != 0)
        return quoted + "the console's cards are in PCI domain 0000, the only one its scan looks at";
    if (function != 0)
        return quoted + "a card is function 0 of its slot, the only one the console's scan looks at";
    // Reached only when all checks passed; after an error the position is unchanged.
    position = CardPosition{bus, slot};
    return {};
}

} // namespace cli
