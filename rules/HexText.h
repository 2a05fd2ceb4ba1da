// HexText.h: the hexadecimal text lists: word lists (the frame text) and byte
// lists (the I2C and JTAG texts), their parse and print rules.
//
// Lines are split at LF. A CR is an ordinary character of its line: it is
// not a digit, so it ends the number there. Texts and lines of any length
// are read whole; nothing is stored past the end of the word buffer or the
// byte list, and the parses return how many entries the text had, so the
// caller can bound that count (ClampCount, rules/Clamp.h) and say what was cut.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

constexpr int kByteListCapacity = 50;

// A byte list as read from a text: count entries from bytes[0] on.
struct ByteList {
    std::uint8_t bytes[kByteListCapacity];
    std::int32_t count;
};

// Reads one value from `text` by the "%x" rule (HexScan.h). False when the
// text holds no hexadecimal digit after its white space and sign.
bool ReadHexValue(std::string_view text, std::uint32_t &value);

// Word list: clears `words`, then reads one value a line into words 0, 1, ...
// A line without a value gives a zero word and still counts; a line end at
// the very end of the text adds no line. Returns the number of lines, which
// may exceed words.size(): only the first words.size() are stored.
int ParseWordList(std::string_view text, std::span<std::uint32_t> words);

// Byte list: clears `list`, then reads the low eight bits of one value a line.
// A line that begins with CR (an empty line of CR LF text) ends the list.
// Returns the number of entries in the text; list.count is that number
// bounded to kByteListCapacity, and only those are stored.
int ParseByteList(std::string_view text, ByteList &list);

// Print rules: words as eight upper-case digits, bytes as two, CR LF between.
// FormatWordList: count words, no line end after the last; a count of 1 or
//   less gives word 0 alone. `words` holds at least max(count, 1) words.
// FormatWordLines: count words, each followed by CR LF; 0 or less gives "".
// FormatByteList: count bytes, no line end after the last; 0 or less gives "".
// FormatFrameFileLines: the lines of a frame file: count words, each
//   followed by a LF alone; 0 or less gives "".
std::string FormatWordList(const std::uint32_t *words, int count);
std::string FormatWordLines(const std::uint32_t *words, int count);
std::string FormatByteList(const std::uint8_t *bytes, int count);
std::string FormatFrameFileLines(const std::uint32_t *words, int count);
