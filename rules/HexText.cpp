// HexText.cpp: parse and print rules of the hexadecimal text lists, written
// by hand: the frame text is re-read on every keystroke.
#include "rules/HexText.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "rules/HexScan.h"

namespace {

// Converts between hexadecimal text and arrays of words or bytes. The parses cut the text at each
// LF and give ScanValue one line's range, so a number cannot run on into the next line. The
// formatters work out the exact length, allocate once, then fill the string through PutWord,
// PutByte and PutLineEnd, which write at a pointer and return the place after it. Those helpers do
// not check for room, so each length formula must match what its loop writes.
constexpr char kUpperDigits[] = "0123456789ABCDEF";

// The two upper-case digits of every byte value, so that a word is printed
// with four look-ups.
constexpr std::array<std::array<char, 2>, 256> kByteDigits = [] {
    std::array<std::array<char, 2>, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = {kUpperDigits[byte >> 4], kUpperDigits[byte & 0xF]};
    return table;
}();

// Reads the value of the line [begin, end), if it has one.
bool ReadLineValue(const char *begin, const char *end, std::uint32_t &value)
{
    hexscan::TextSource line{begin, end};
    return hexscan::ScanValue(line, value);
}

const char *FindLineEnd(const char *pos, const char *end)
{
    const void *lf = std::memchr(pos, '\n', static_cast<std::size_t>(end - pos));
    return lf != nullptr ? static_cast<const char *>(lf) : end;
}

char *PutByte(char *out, std::uint8_t byte)
{
    std::memcpy(out, kByteDigits[byte].data(), 2);
    return out + 2;
}

char *PutWord(char *out, std::uint32_t word)
{
    // Highest byte first; the cast drops the bits above the byte wanted, so 0x0000ABCD is written
    // as 00, 00, AB, CD.
    for (int shift = 24; shift >= 0; shift -= 8)
        out = PutByte(out, static_cast<std::uint8_t>(word >> shift));
    return out;
}

char *PutLineEnd(char *out)
{
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

} // namespace

bool ReadHexValue(std::string_view text, std::uint32_t &value)
{
    return ReadLineValue(text.data(), text.data() + text.size(), value);
}

int ParseWordList(std::string_view text, std::span<std::uint32_t> words)
{
    std::fill(words.begin(), words.end(), 0u);
    if (text.empty())
        return 0;

    const char *pos = text.data();
    const char *const end = pos + text.size();
    const std::size_t capacity = words.size();
    std::size_t count = 0;
    for (;;) {
        const char *lineEnd = FindLineEnd(pos, end);
        std::uint32_t value = 0;
        // Lines past the capacity are counted but not read. A line without a value keeps the zero
        // from the fill above.
        if (count < capacity && ReadLineValue(pos, lineEnd, value))
            words[count] = value;
        ++count;
        // A LF that is the last character opens no further line: "12\n34" and "12\n34\n" both
        // count 2, while "12\n\n" counts 2 for its empty second line.
        if (lineEnd == end || lineEnd + 1 == end)
            break;
        pos = lineEnd + 1;
    }
    return static_cast<int>(std::min<std::size_t>(count, INT32_MAX));
}

int ParseByteList(std::string_view text, ByteList &list)
{
    std::fill(std::begin(list.bytes), std::end(list.bytes), std::uint8_t{0});
    list.count = 0;
    if (text.empty())
        return 0;

    const char *pos = text.data();
    const char *const end = pos + text.size();
    std::size_t entries = 0;
    for (;;) {
        // Reading *pos is within bounds: the text is not empty, and the loop ends before pos can
        // reach the end. "A0\r\n\r\n12" gives one entry, since the second line begins with CR.
        if (*pos == '\r')
            break;
        const char *lineEnd = FindLineEnd(pos, end);
        std::uint32_t value = 0;
        // The cast keeps the low byte, so "1A0" is stored as A0.
        if (entries < kByteListCapacity && ReadLineValue(pos, lineEnd, value))
            list.bytes[entries] = static_cast<std::uint8_t>(value);
        ++entries;
        if (lineEnd == end || lineEnd + 1 == end)
            break;
        pos = lineEnd + 1;
    }
    // With 60 lines, list.count is 50 and the return value 60, which is how a caller sees that
    // entries were cut.
    list.count = static_cast<std::int32_t>(std::min<std::size_t>(entries, kByteListCapacity));
    return static_cast<int>(std::min<std::size_t>(entries, INT32_MAX));
}

std::string FormatWordList(const std::uint32_t *words, int count)
{
    const int n = std::max(count, 1);
    // Eight digits and CR LF make 10 characters a word, less the 2 the last word lacks: 3 words
    // take 28. Raising n to at least 1 keeps this length and the index n - 1 valid.
    std::string text(static_cast<std::size_t>(n) * 10 - 2, '\0');
    char *out = text.data();
    for (int i = 0; i < n - 1; ++i)
        out = PutLineEnd(PutWord(out, words[i]));
    PutWord(out, words[n - 1]);
    return text;
}

std::string FormatWordLines(const std::uint32_t *words, int count)
{
    if (count <= 0)
        return {};
    std::string text(static_cast<std::size_t>(count) * 10, '\0');
    char *out = text.data();
    for (int i = 0; i < count; ++i)
        out = PutLineEnd(PutWord(out, words[i]));
    return text;
}

std::string FormatByteList(const std::uint8_t *bytes, int count)
{
    // Must come before the length below: a count of 0 would make 0 * 4 - 2 wrap round to a huge
    // size.
    if (count <= 0)
        return {};
    std::string text(static_cast<std::size_t>(count) * 4 - 2, '\0');
    char *out = text.data();
    for (int i = 0; i < count - 1; ++i)
        out = PutLineEnd(PutByte(out, bytes[i]));
    PutByte(out, bytes[count - 1]);
    return text;
}

std::string FormatFrameFileLines(const std::uint32_t *words, int count)
{
    if (count <= 0)
        return {};
    std::string text(static_cast<std::size_t>(count) * 9, '\0');
    char *out = text.data();
    for (int i = 0; i < count; ++i) {
        out = PutWord(out, words[i]);
        *out++ = '\n';
    }
    return text;
}
