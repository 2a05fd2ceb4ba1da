// HexValueTest.cpp: reading and writing the memory-map edits' hexadecimal text.
#include <gtest/gtest.h>

#include "rules/HexValue.h"

namespace {

// Checks ParseHexValue on a table of texts and FormatHexValue on exact strings, then joins the two
// in a round trip. Each table row becomes a test of its own through the parameterized fixture. The
// parser returns only a number, so a text without a leading number gives 0, just as "0" does.
struct HexCase {
    const char *text;
    std::uint32_t value;
};

class ParseHexValueTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(ParseHexValueTest, ReadsTheLeadingHexadecimalNumber)
{
    EXPECT_EQ(ParseHexValue(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Cases are named by index because the texts hold blanks and signs, which are not allowed in test
// names. "123456789" keeps its low 32 bits and loses the leading 1.
INSTANTIATE_TEST_SUITE_P(HexTexts, ParseHexValueTest, ::testing::Values(
    HexCase{"1a0", 0x1A0},
    HexCase{"1A0", 0x1A0},
    HexCase{"zz", 0},
    HexCase{"", 0},
    HexCase{"0x10", 0x10},
    HexCase{"0X10", 0x10},
    HexCase{"-1", 0xFFFFFFFF},
    HexCase{"-0x10", 0xFFFFFFF0},
    HexCase{"+7f", 0x7F},
    HexCase{"   2000", 0x2000},
    HexCase{"\t 1f", 0x1F},
    HexCase{"12g4", 0x12},
    HexCase{"FFFFFFFF", 0xFFFFFFFF},
    HexCase{"0", 0},
    HexCase{"0x", 0},
    HexCase{"0xg", 0},
    HexCase{"x10", 0},
    HexCase{"-", 0},
    HexCase{"- 1", 0},
    HexCase{"1 2", 1},
    HexCase{"123456789", 0x23456789}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(FormatHexValueTest, UpperCaseWithoutLeadingZeros)
{
    EXPECT_EQ(FormatHexValue(0), "0");
    EXPECT_EQ(FormatHexValue(0x100), "100");
    EXPECT_EQ(FormatHexValue(0x1A0), "1A0");
    EXPECT_EQ(FormatHexValue(0x2000), "2000");
    EXPECT_EQ(FormatHexValue(0x30000000), "30000000");
    EXPECT_EQ(FormatHexValue(0xFFFFFFFF), "FFFFFFFF");
}

TEST(FormatHexValueTest, ReadsBackAsTheSameValue)
{
    // The values include both ends of the range and 0x80000000, where a signed conversion would go
    // wrong.
    for (std::uint32_t value : {0u, 1u, 0xABCu, 0x80000000u, 0xDEADBEEFu, 0xFFFFFFFFu})
        EXPECT_EQ(ParseHexValue(FormatHexValue(value)), value);
}

} // namespace
