// HexTextTest.cpp: the parse and print rules of the hex text lists, on exact
// byte strings.
#include "rules/HexText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "rules/Clamp.h"

namespace {

using Words = std::vector<std::uint32_t>;
using Bytes = std::vector<std::uint8_t>;

// Checks the hex text rules from the single number up to whole lists. ReadHexValue is tested on a
// table and against sscanf; ParseWordList and ParseByteList are then tested on line ends, empty
// lines, overflow and clearing of unused entries. The formatters are compared with exact strings,
// and a full frame is printed and parsed back. Buffers are filled with marker values beforehand,
// so that a missing write or a write past the end shows up.
struct ValueCase {
    const char *text;
    bool hasValue;
    std::uint32_t value;
};

TEST(ReadHexValue, FollowsTheHexConversionRule)
{
    // The sign is applied modulo 2^32 after the digits are read: "-0x1f" gives 0x100000000 - 0x1F
    // = 0xFFFFFFE1. A "0x" without a digit behind it still has the value 0, while a sign without a
    // digit directly behind it has none.
    const ValueCase cases[] = {
        {"0", true, 0x0},
        {"a", true, 0xA},
        {"1f", true, 0x1F},
        {"1F", true, 0x1F},
        {"0x1f", true, 0x1F},
        {"0X1F", true, 0x1F},
        {"  \t12", true, 0x12},
        {"\r5", true, 0x5},            // a leading CR is white space
        {"12 34", true, 0x12},
        {"1FZ", true, 0x1F},
        {"5\r", true, 0x5},            // the CR of a CR LF line ends the number
        {"-1", true, 0xFFFFFFFF},
        {"-0x1f", true, 0xFFFFFFE1},
        {"+ab", true, 0xAB},
        {"FFFFFFFF", true, 0xFFFFFFFF},
        {"123456789", true, 0x23456789},
        {"12345678901234567", true, 0x01234567}, // 17 digits: the low 32 bits
        {"FFFFFFFFFFFFFFFFF1", true, 0xFFFFFFF1},
        {"0x", true, 0x0},
        {"0xg", true, 0x0},
        {"0x0x1", true, 0x0},
        {"", false, 0},
        {"   ", false, 0},
        {"\r", false, 0},
        {"x1", false, 0},
        {"g", false, 0},
        {"-", false, 0},
        {"- 1", false, 0},
        {"+-1", false, 0},
    };
    for (const ValueCase &c : cases) {
        // The marker proves that a text without a value leaves the output as it was, not set to 0.
        std::uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(ReadHexValue(c.text, value), c.hasValue) << '"' << c.text << '"';
        EXPECT_EQ(value, c.hasValue ? c.value : 0xDEADBEEF) << '"' << c.text << '"';
    }
}

// Below 17 digits the C library's "%x" and the rule agree: every short
// text over an alphabet of the characters that matter reads the same.
TEST(ReadHexValue, AgreesWithTheCLibraryOnShortTexts)
{
    constexpr char kAlphabet[] = {' ', '\t', '\r', '+', '-', '0', 'x', 'X', 'a', 'F', '9', 'g'};
    // The array is a list of characters without a terminator, so its size is the number of
    // letters, 12.
    constexpr int kLetters = sizeof kAlphabet;
    int compared = 0;
    for (int length = 0; length <= 5; ++length) {
        int combinations = 1;
        for (int i = 0; i < length; ++i)
            combinations *= kLetters;
        for (int n = 0; n < combinations; ++n) {
            std::string text;
            // Takes n as a number in base 12 and turns its digits into letters, lowest digit
            // first. For length 2, n = 13 gives digits 1 and 1, so the text is two tabs; running n
            // up to 12^length - 1 covers each text of that length once.
            for (int i = 0, rest = n; i < length; ++i, rest /= kLetters)
                text += kAlphabet[rest % kLetters];
            unsigned expected = 0;
            // sscanf returns EOF for an empty or blank text and 0 for a mismatch; comparing with 1
            // treats both as no value.
            const bool libraryHasValue = std::sscanf(text.c_str(), "%x", &expected) == 1;
            std::uint32_t value = 0;
            ASSERT_EQ(ReadHexValue(text, value), libraryHasValue) << testing::PrintToString(text);
            if (libraryHasValue) {
                ASSERT_EQ(value, expected) << testing::PrintToString(text);
            }
            ++compared;
        }
    }
    // Lengths 0 to 5 give 1 + 12 + 144 + 1728 + 20736 + 248832 = 271453 texts, so this fails if
    // the loops are cut short by mistake.
    EXPECT_GT(compared, 200000);
}

TEST(ReadHexValue, StopsAtTheEndOfTheViewNotAtATerminator)
{
    const std::string text = "12345";
    std::uint32_t value = 0;
    // The string goes on with 345, so reading past the view would give 0x12345.
    ASSERT_TRUE(ReadHexValue(std::string_view(text).substr(0, 2), value));
    EXPECT_EQ(value, 0x12u);
    // The literal is split so that the 2 does not become part of the octal escape, and the length
    // 3 keeps the NUL and the digit behind it in the string.
    const std::string withNul("1\0" "2", 3);
    ASSERT_TRUE(ReadHexValue(withNul, value));
    EXPECT_EQ(value, 0x1u);
}

struct WordListCase {
    std::string text;
    // The expected return value: lines counted, whether or not they hold a number. "zz\r\n12"
    // counts 2, with a zero word for the first line.
    int lines;
    Words words; // the first words of the buffer; the rest must be zero
};

// A frame buffer of the console's size.
using Frame = std::array<std::uint32_t, kFrameWordCount>;

TEST(ParseWordList, ReadsOneWordALine)
{
    // A line feed ends a line and a CR ends only the number, so "A\rB\r\nC" is two lines and B is
    // lost. A last line without a line end counts if it has at least one character, even a lone
    // CR.
    const WordListCase cases[] = {
        {"", 0, {}},
        {"A", 1, {0xA}},
        {"A\r\nB", 2, {0xA, 0xB}},
        {"A\r\nB\r\n", 2, {0xA, 0xB}},           // a final line end adds no word
        {"A\r\n\r\nB", 3, {0xA, 0x0, 0xB}},      // an empty CR LF line is a zero word
        {"A\n\nB", 3, {0xA, 0x0, 0xB}},          // lone LF
        {"A\nB\n", 2, {0xA, 0xB}},
        {"\r\n", 1, {0x0}},
        {"\n", 1, {0x0}},
        {"\n\n", 2, {0x0, 0x0}},
        {"\r", 1, {0x0}},
        {"zz\r\n12", 2, {0x0, 0x12}},            // a line without a value still counts
        {"0x1f\r\n-1\r\n123456789", 3, {0x1F, 0xFFFFFFFF, 0x23456789}},
        {"12 34\r\n1FZ", 2, {0x12, 0x1F}},
        {"A\rB\r\nC", 2, {0xA, 0xC}},            // a CR inside a line ends its number
        {std::string(100, ' ') + "7\r\n8", 2, {0x7, 0x8}}, // a line longer than 79 characters
    };
    for (const WordListCase &c : cases) {
        Frame frame;
        // The parser has to clear the words it does not fill, even for an empty text; a leftover
        // 0x55555555 would fail the loop below.
        frame.fill(0x55555555u);
        EXPECT_EQ(ParseWordList(c.text, frame), c.lines) << testing::PrintToString(c.text);
        for (int i = 0; i < kFrameWordCount; ++i) {
            const std::uint32_t expected = i < static_cast<int>(c.words.size()) ? c.words[i] : 0;
            ASSERT_EQ(frame[i], expected) << testing::PrintToString(c.text) << " word " << i;
        }
    }
}

TEST(ParseWordList, CountsLinesPastTheBufferButStoresOnly256Words)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += std::to_string(i + 1) + "\r\n";
    // One word more than the parser is given, so that a write past the span lands in the guard and
    // not outside the array.
    std::array<std::uint32_t, kFrameWordCount + 1> guarded{};
    guarded.back() = 0xCAFEF00D;

    // The return value is the number of lines in the text, not of words stored, so a caller must
    // limit it before using it as an index bound.
    EXPECT_EQ(ParseWordList(text, std::span(guarded).first(kFrameWordCount)), 300);
    EXPECT_EQ(guarded[0], 0x1u);
    EXPECT_EQ(guarded[255], 0x256u);
    EXPECT_EQ(guarded.back(), 0xCAFEF00Du);
}

TEST(ParseWordList, ReadsTextsLongerThan2048CharactersWhole)
{
    // Each of the 256 lines is 8 digits plus CR LF, so the text has 2560 characters.
    std::string text;
    for (int i = 0; i < kFrameWordCount; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "%08X\r\n", i);
        text += line;
    }
    ASSERT_GT(text.size(), 2048u);
    Frame frame;
    EXPECT_EQ(ParseWordList(text, frame), kFrameWordCount);
    for (int i = 0; i < kFrameWordCount; ++i)
        ASSERT_EQ(frame[i], static_cast<std::uint32_t>(i)) << i;
}

struct ByteListCase {
    std::string text;
    int entries;
    Bytes bytes;
};

TEST(ParseByteList, ReadsTheLowByteOfOneValueALine)
{
    // Values are cut to their low byte: 1FF gives FF and 0x12345 gives 45. An empty line ended by
    // CR LF stops the list, whereas ParseWordList stores a zero word and goes on. A lone "\r" also
    // differs: no entry here, one line there.
    const ByteListCase cases[] = {
        {"", 0, {}},
        {"A0", 1, {0xA0}},
        {"A0\r\n5", 2, {0xA0, 0x05}},            // the shorter last line is read alone
        {"A0\r\n00\r\n12", 3, {0xA0, 0x00, 0x12}},
        {"A0\r\n00\r\n12\r\n", 3, {0xA0, 0x00, 0x12}},
        {"A0\r\n\r\n05", 1, {0xA0}},             // an empty CR LF line ends the list
        {"A0\n\n05", 3, {0xA0, 0x00, 0x05}},     // lone LF: the empty line is a zero byte
        {"\r\nA0", 0, {}},                       // a text that begins with CR LF
        {"\r", 0, {}},
        {"1FF", 1, {0xFF}},
        {"-1", 1, {0xFF}},
        {"0x12345", 1, {0x45}},
        {"zz\r\n7", 2, {0x00, 0x07}},
        {" \r\n7", 2, {0x00, 0x07}},             // blank then CR: not an empty line
        {"\n", 1, {0x00}},
    };
    for (const ByteListCase &c : cases) {
        ByteList list;
        // Both the bytes and the count start with wrong values, so the parser must set them
        // itself, also when the text has no entries.
        std::fill(std::begin(list.bytes), std::end(list.bytes), std::uint8_t{0x55});
        list.count = 99;
        EXPECT_EQ(ParseByteList(c.text, list), c.entries) << testing::PrintToString(c.text);
        EXPECT_EQ(list.count, c.entries) << testing::PrintToString(c.text);
        for (int i = 0; i < kByteListCapacity; ++i) {
            const std::uint8_t expected = i < static_cast<int>(c.bytes.size()) ? c.bytes[i] : 0;
            ASSERT_EQ(list.bytes[i], expected) << testing::PrintToString(c.text) << " byte " << i;
        }
    }
}

TEST(ParseByteList, KeepsTheFirst50EntriesOfALongerList)
{
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += std::to_string(i % 10) + "\r\n";
    // The guard bytes follow the list in the same struct, so a write past the end of the list
    // changes them.
    struct {
        ByteList list;
        std::uint8_t guard[8];
    } guarded{};
    std::fill(std::begin(guarded.guard), std::end(guarded.guard), std::uint8_t{0xEE});

    // The return value counts the 60 entries of the text, while list.count stops at the capacity.
    // Code that walks the bytes must use list.count.
    EXPECT_EQ(ParseByteList(text, guarded.list), 60);
    EXPECT_EQ(guarded.list.count, kByteListCapacity);
    // Entry 49 is the last one kept, and its line was written as 49 % 10 = 9.
    EXPECT_EQ(guarded.list.bytes[49], 0x9);
    for (std::uint8_t guard : guarded.guard)
        EXPECT_EQ(guard, 0xEE);
}

struct FormatCase {
    Words words;
    // Separate from the size of words, so that a row can ask for fewer words than it holds, or for
    // a zero or negative count.
    int count;
    std::string list;  // FormatWordList
    std::string lines; // FormatWordLines
};

TEST(FormatWords, PrintEightUpperCaseDigitsAWord)
{
    // The list form puts CR LF between words and the lines form puts it after each word. With a
    // count of 0 or less the list form still reads word 0, so the array needs at least one word
    // even then.
    const FormatCase cases[] = {
        {{0x12, 0xABCD}, 2, "00000012\r\n0000ABCD", "00000012\r\n0000ABCD\r\n"},
        {{0xDEADBEEF, 0x1}, 1, "DEADBEEF", "DEADBEEF\r\n"},
        {{0xDEADBEEF, 0x1}, 0, "DEADBEEF", ""},  // a count of 0 still shows word 0 in a list
        {{0x7, 0x1}, -3, "00000007", ""},
        {{0x0, 0xFFFFFFFF, 0xabcdef}, 3, "00000000\r\nFFFFFFFF\r\n00ABCDEF",
         "00000000\r\nFFFFFFFF\r\n00ABCDEF\r\n"},
    };
    for (const FormatCase &c : cases) {
        EXPECT_EQ(FormatWordList(c.words.data(), c.count), c.list) << c.count;
        EXPECT_EQ(FormatWordLines(c.words.data(), c.count), c.lines) << c.count;
        std::string fileLines = c.lines;
        // Removes the CRs one by one until none is found, since the frame file form is the lines
        // form with a bare LF as line end.
        for (std::size_t cr; (cr = fileLines.find('\r')) != std::string::npos;)
            fileLines.erase(cr, 1);
        EXPECT_EQ(FormatFrameFileLines(c.words.data(), c.count), fileLines) << c.count;
    }
}

TEST(FormatWords, AFullFrameFitsTheFrameEditor)
{
    std::array<std::uint32_t, kFrameWordCount> words{};
    // Repeats the byte i in all four bytes of the word: 1 gives 0x01010101 and 255 gives
    // 0xFFFFFFFF. Each word is different, so a swapped or missing line is noticed.
    for (int i = 0; i < kFrameWordCount; ++i)
        words[i] = 0x01010101u * static_cast<std::uint32_t>(i);
    const std::string list = FormatWordList(words.data(), kFrameWordCount);
    const std::string lines = FormatWordLines(words.data(), kFrameWordCount);
    // 256 words of 8 digits with 255 separators of 2 characters make 2048 + 510 = 2558; the lines
    // form has one more line end.
    EXPECT_EQ(list.size(), 2558u);
    EXPECT_EQ(lines.size(), 2560u);
    EXPECT_EQ(list.substr(list.size() - 8), "FFFFFFFF");
    EXPECT_EQ(lines.substr(0, 20), "00000000\r\n01010101\r\n");

    // What the formatters print, the word list parse reads back.
    std::array<std::uint32_t, kFrameWordCount> back{};
    EXPECT_EQ(ParseWordList(list, back), kFrameWordCount);
    EXPECT_EQ(back, words);
    // The final CR LF of this form must not count as a 257th line.
    EXPECT_EQ(ParseWordList(lines, back), kFrameWordCount);
    EXPECT_EQ(back, words);
}

TEST(FormatByteList, PrintsTwoUpperCaseDigitsAByte)
{
    // A count of 0 or less gives an empty text here, unlike FormatWordList, which still prints
    // word 0.
    const struct {
        Bytes bytes;
        int count;
        std::string text;
    } cases[] = {
        {{0xA0, 0x05}, 2, "A0\r\n05"},
        {{0xA0, 0x00, 0x12}, 3, "A0\r\n00\r\n12"},
        {{0xff}, 1, "FF"},
        {{0xA0}, 0, ""},
        {{0xA0}, -1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatByteList(c.bytes.data(), c.count), c.text) << c.count;
}

} // namespace
