// FrameWordsTest.cpp: the frame buffer, and the message box that tells the
// operator what a bound cut.
#include "frames/FrameWords.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

// Checks that the shared frame buffer starts at zero and is zero again after ClearFrameWords, and
// that TellCut hands back the clamped count, opening a message box only when clamping changed it.
TEST(FrameWords, StartAtZeroAndClearToZero)
{
    // Holds only while nothing earlier in the same process has written the global buffer.
    for (std::uint32_t word : g_frameWords)
        ASSERT_EQ(word, 0u);
    g_frameWords[0] = 1;
    // Marking both ends makes a clear that stops one word short fail.
    g_frameWords[kFrameWordCount - 1] = 2;
    ClearFrameWords();
    for (std::uint32_t word : g_frameWords)
        ASSERT_EQ(word, 0u);
}

TEST(TellCut, ShowsTheSentenceOfACutAndKeepsQuietOtherwise)
{
    const struct {
        std::int64_t count;
        int kept;
        const char *message; // null: nothing said
    } cases[] = {
        {0, 0, nullptr},
        {256, 256, nullptr},
        {257, 256, "Read I2C: 257 frame words, 256 fit; the last 1 were not used."},
        {-1, 0, "Read I2C: -1 frame words, taken as 0."},
    };
    for (const auto &c : cases) {
        // A new recorder for each case keeps the earlier boxes out of the count.
        testsupport::MessageBoxRecorder boxes;
        EXPECT_EQ(TellCut(ClampWordCount(c.count), "Read I2C", "frame words"), c.kept) << c.count;
        if (c.message == nullptr) {
            EXPECT_TRUE(boxes.Messages().empty()) << c.count;
        } else {
            ASSERT_EQ(boxes.Messages().size(), 1u) << c.count;
            EXPECT_EQ(boxes.Messages()[0].text, c.message);
            EXPECT_EQ(boxes.Messages()[0].caption, dlg::ApplicationName());
        }
    }
}

} // namespace
