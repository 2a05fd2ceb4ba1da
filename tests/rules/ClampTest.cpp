// ClampTest.cpp: the one bound on counts taken from outside, and the
// sentence that tells the operator what it cut.
#include "rules/Clamp.h"

#include <gtest/gtest.h>

namespace {

TEST(ClampCount, KeepsCountsThatFitAndSaysWhatWasCut)
{
    // The count above 9 billion does not fit in 32 bits: narrowed before the comparison it would
    // become 1073741827, and the sentence would give wrong numbers.
    const struct {
        std::int64_t count;
        int kept;
        const char *message; // "": nothing to say
    } cases[] = {
        {0, 0, ""},
        {1, 1, ""},
        {256, 256, ""},
        {257, 256, "Read I2C: 257 frame words, 256 fit; the last 1 were not used."},
        {9663676419, 256, "Read I2C: 9663676419 frame words, 256 fit; the last 9663676163 were not used."},
        {-1, 0, "Read I2C: -1 frame words, taken as 0."},
    };
    for (const auto &c : cases) {
        const ClampedCount clamp = ClampWordCount(c.count);
        EXPECT_EQ(clamp.kept, c.kept) << c.count;
        // A negative count also reports a cut, although no word was dropped, so the operator still
        // gets a sentence.
        EXPECT_EQ(clamp.Cut(), *c.message != '\0') << c.count;
        EXPECT_EQ(DescribeCut(clamp, "Read I2C", "frame words"), c.message);
    }
}

TEST(ClampCount, BoundsToAnyCapacity)
{
    const ClampedCount bytes = ClampCount(60, 50);
    EXPECT_EQ(bytes.kept, 50);
    EXPECT_EQ(DescribeCut(bytes, "I2C frame", "bytes"), "I2C frame: 60 bytes, 50 fit; the last 10 were not used.");
    EXPECT_EQ(ClampCount(-5, 50).kept, 0);
    // A count equal to the capacity fits whole; the cut begins one above it.
    EXPECT_EQ(ClampCount(50, 50).kept, 50);
    EXPECT_FALSE(ClampCount(50, 50).Cut());
}

} // namespace
