// LengthPatchTest.cpp: the length fields ORed into frame word 1 after a
// conversion, and the word count of an I2C buffer read.
#include "rules/FrameLength.h"

#include <gtest/gtest.h>

#include <array>

namespace {

constexpr std::uint32_t kWord1 = 0x000000A5; // what a conversion left in word 1

TEST(LengthPatch, I2cCarriesTheCountLessOne)
{
    const struct {
        int n;
        std::uint32_t word1;
    } cases[] = {
        {0, kWord1}, // an empty list has no length: bits 8-31 stay clear
        {1, kWord1},
        {2, kWord1 | 0x100},
        {3, kWord1 | 0x200},
        {16, kWord1 | 0xF00},
        {50, kWord1 | 0x3100},
    };
    for (const auto &c : cases) {
        std::array<std::uint32_t, 3> words{0x11111111, kWord1, 0x22222222};
        ApplyI2cLengthPatch(words, c.n);
        EXPECT_EQ(words[1], c.word1) << "n = " << c.n;
        EXPECT_EQ(words[0], 0x11111111u);
        EXPECT_EQ(words[2], 0x22222222u);
    }
}

TEST(LengthPatch, JtagCarriesTheCountWithBit16)
{
    const struct {
        int n;
        std::uint32_t word1;
    } cases[] = {
        {0, kWord1 | 0x10000},
        {1, kWord1 | 0x10100},
        {4, kWord1 | 0x10400},
        {16, kWord1 | 0x11000},
        {50, kWord1 | 0x13200},
    };
    for (const auto &c : cases) {
        std::array<std::uint32_t, 2> words{0, kWord1};
        ApplyJtagLengthPatch(words, c.n);
        EXPECT_EQ(words[1], c.word1) << "n = " << c.n;
    }
}

TEST(LengthPatch, AFrameOfFewerThanTwoWordsIsLeftAlone)
{
    std::array<std::uint32_t, 1> word{kWord1};
    ApplyI2cLengthPatch(word, 3);
    ApplyJtagLengthPatch(word, 3);
    EXPECT_EQ(word[0], kWord1);
}

TEST(I2cReadWordCount, NineWordsForEveryFourBytes)
{
    const struct {
        std::uint32_t bytes;
        std::int64_t words;
    } cases[] = {
        {0, 5}, {1, 7}, {2, 10}, {3, 12}, {4, 14}, {5, 16}, {6, 19}, {7, 21},
        {8, 23}, {16, 41}, {32, 77}, {64, 149}, {88, 203}, {111, 255}, {112, 257},
    };
    for (const auto &c : cases)
        EXPECT_EQ(I2cReadWordCount(c.bytes), c.words) << "N = " << c.bytes;
}

TEST(I2cReadWordCount, AHugeCountDoesNotWrapToASmallOne)
{
    // In 32 bits, 9 * N + 11 wraps for N of 477218588 and more.
    EXPECT_EQ(I2cReadWordCount(477218588u), 1073741828);
    EXPECT_EQ(I2cReadWordCount(0xFFFFFFFFu), 9663676419);
}

} // namespace
