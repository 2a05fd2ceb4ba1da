// FrameWordsTest.cpp: the frame buffer and the one bound on counts taken
// from outside, with what it tells the operator.
#include "frames/FrameWords.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

TEST(FrameWords, StartAtZeroAndClearToZero)
{
    for (std::uint32_t word : g_frameWords)
        ASSERT_EQ(word, 0u);
    g_frameWords[0] = 1;
    g_frameWords[kFrameWordCount - 1] = 2;
    ClearFrameWords();
    for (std::uint32_t word : g_frameWords)
        ASSERT_EQ(word, 0u);
}

TEST(ClampCount, KeepsCountsThatFitAndTellsWhatWasCut)
{
    const struct {
        std::int64_t count;
        int kept;
        const char *message; // null: nothing said
    } cases[] = {
        {0, 0, nullptr},
        {1, 1, nullptr},
        {256, 256, nullptr},
        {257, 256, "Read I2C: 257 frame words, 256 fit; the last 1 were not used."},
        {9663676419, 256, "Read I2C: 9663676419 frame words, 256 fit; the last 9663676163 were not used."},
        {-1, 0, "Read I2C: -1 frame words, taken as 0."},
    };
    for (const auto &c : cases) {
        testsupport::MessageBoxRecorder boxes;
        EXPECT_EQ(ClampWordCount(c.count, "Read I2C"), c.kept) << c.count;
        if (c.message == nullptr) {
            EXPECT_TRUE(boxes.messages().empty()) << c.count;
        } else {
            ASSERT_EQ(boxes.messages().size(), 1u) << c.count;
            EXPECT_EQ(boxes.messages()[0].text, c.message);
            EXPECT_EQ(boxes.messages()[0].caption, dlg::ApplicationName());
        }
    }
}

TEST(ClampCount, BoundsToAnyCapacityAndCanStayQuiet)
{
    testsupport::MessageBoxRecorder boxes;
    EXPECT_EQ(ClampCount(60, 50, "I2C frame", "bytes"), 50);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"I2C frame: 60 bytes, 50 fit; the last 10 were not used."});
    EXPECT_EQ(ClampCount(300, 256, "Dalvo frame", "lines", false), 256);
    EXPECT_EQ(ClampCount(-5, 50, "x", "bytes", false), 0);
    EXPECT_EQ(boxes.messages().size(), 1u);
}

} // namespace
