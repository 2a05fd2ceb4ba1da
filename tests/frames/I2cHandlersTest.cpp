// I2cHandlersTest.cpp: the I2C buttons on the real dialog, checked through
// the bench journal (bytes, counts, second arguments), frame word 1 and the
// frame text.
#include <gtest/gtest.h>

#include <sstream>

#include "devices/Dalvo.h"
#include "dialog/ControlIds.h"
#include "frames/BufferRef.h"
#include "frames/FrameWords.h"
#include "rules/HexText.h"
#include "tests/frames/FrameDialogFixture.h"

namespace {

// Presses the I2C buttons of the started dialog and compares three results: the library calls in
// the bench journal, the global frame words, and what the controls show. A list goes from the text
// box through I2ctoDalvo into the frame, and a buffer write sends its data to the master first. A
// read takes its byte count from a field of its own and replaces the frame. Tests clear the
// journal after start-up and typing, so that it holds just the calls of the click.
constexpr char kMaster1[] = "{card@00:0A/m1, 0x0}";

using I2cHandlersTest = FrameDialogTest;

// The frame the dialog shows agrees with g_frameWords and words/buffer.
void ExpectFrameShown(const CMasterTestDlg &dialog, int words)
{
    EXPECT_EQ(dialog.m_wordsPerBuffer, words);
    EXPECT_EQ(dialog.GetDlgItem(ids::kWordsPerBuffer).GetWindowText(), std::to_string(words));
    EXPECT_EQ(dialog.m_frameText, FormatWordList(g_frameWords, words));
    EXPECT_EQ(dialog.GetDlgItem(ids::kFrameEdit).GetWindowText(), dialog.m_frameText);
    for (int i = words; i < kFrameWordCount; ++i)
        ASSERT_EQ(g_frameWords[i], 0u) << "word " << i << " past the frame";
}

TEST_F(I2cHandlersTest, ArrowConvertsTheListAndPatchesWord1)
{
    Start();
    TypeLines(ids::kI2cText, {"a0", "00", "12"});
    // Start-up converts the preloaded list itself, so without this clear its I2ctoDalvo call would
    // come first in the journal.
    bench::ClearJournal();
    Click(ids::kI2cToFrame);

    // An assertion that stops the test, because the at(0) below needs a recorded call.
    ASSERT_EQ(Functions(), std::vector<std::string>{"I2ctoDalvo"});
    const bench::Call convert = Calls("I2ctoDalvo").at(0);
    EXPECT_EQ(convert.args.at(0), "[A0 00 12]");
    EXPECT_EQ(convert.args.at(2), "0x3");
    // The patch is the byte count less one, placed from bit 8 up: 3 bytes give 2, hence 0x200.
    // LibraryWord1 supplies the word as the conversion alone leaves it.
    EXPECT_EQ(g_frameWords[1], LibraryWord1(&I2ctoDalvo, {0xA0, 0x00, 0x12}) | 0x200);
    ExpectFrameShown(*dialog_, static_cast<int>(convert.result));
    // The handler writes the list back in its normal form: the typed "a0" comes out as "A0".
    EXPECT_EQ(Text(ids::kI2cText), "A0\r\n00\r\n12");
}

TEST_F(I2cHandlersTest, BufferWriteSendsTheDataAndFramesItBehind0x80)
{
    Start();
    TypeLines(ids::kI2cText, {"A0", "00", "12"});
    g_bufferRef = BufferRef{nullptr, 7}; // refreshed before the call
    bench::ClearJournal();
    Click(ids::kWriteI2cBuffer);

    ASSERT_EQ(Functions(), (std::vector<std::string>{"I2cBufferWrite", "I2ctoDalvo"}));
    const bench::Call write = Calls("I2cBufferWrite").at(0);
    // The first entry is not sent as data: A0, 00, 12 leaves two bytes, so the count is 0x2. A
    // handler still using the stale reference would not produce kMaster1 here.
    EXPECT_EQ(write.args, (std::vector<std::string>{kMaster1, "0x40", "[00 12]", "0x2"}));
    const bench::Call convert = Calls("I2ctoDalvo").at(0);
    // For the conversion 0x80 takes the place of the first entry, so the count is 3 again and the
    // length patch is 0x200.
    EXPECT_EQ(convert.args.at(0), "[80 00 12]");
    EXPECT_EQ(convert.args.at(2), "0x3");
    EXPECT_EQ(g_frameWords[1], LibraryWord1(&I2ctoDalvo, {0x80, 0x00, 0x12}) | 0x200);
    ExpectFrameShown(*dialog_, static_cast<int>(convert.result));
    EXPECT_EQ(Text(ids::kI2cText), "A0\r\n00\r\n12") << "the operator's first byte stays";
    EXPECT_EQ(bench::InspectMaster(0, 0x0A, 1)->i2cBuffer, (std::vector<std::uint8_t>{0x00, 0x12}));
}

TEST_F(I2cHandlersTest, ShortListsWriteNothingPastTheirEnd)
{
    Start();
    // One entry: no data bytes, the frame of 0x80 alone, word 1 unpatched.
    TypeLines(ids::kI2cText, {"A0"});
    bench::ClearJournal();
    Click(ids::kWriteI2cBuffer);
    EXPECT_EQ(Calls("I2cBufferWrite").at(0).args, (std::vector<std::string>{kMaster1, "0x40", "[]", "0x0"}));
    EXPECT_EQ(Calls("I2ctoDalvo").at(0).args.at(0), "[80]");
    // One byte less one is 0, so the patch adds nothing to word 1.
    EXPECT_EQ(g_frameWords[1], LibraryWord1(&I2ctoDalvo, {0x80}));

    // Empty: no buffer write at all, the empty conversion, no length patch.
    const std::string statusBefore = Text(ids::kResetBoard);
    TypeText(ids::kI2cText, "");
    bench::ClearJournal();
    Click(ids::kWriteI2cBuffer);
    ASSERT_EQ(Functions(), std::vector<std::string>{"I2ctoDalvo"});
    EXPECT_EQ(Calls("I2ctoDalvo").at(0).args.at(2), "0x0");
    // Count less one would be -1 here, which must not reach word 1; the empty list therefore skips
    // the patch.
    EXPECT_EQ(g_frameWords[1], LibraryWord1(&I2ctoDalvo, {}));
    EXPECT_EQ(Text(ids::kResetBoard), "No write: the I2C frame is empty");

    bench::ClearJournal();
    Click(ids::kI2cToFrame);
    EXPECT_EQ(Calls("I2ctoDalvo").at(0).args.at(2), "0x0");
    // Only bits 8 and up are compared, which is where a length patch would land; the low byte is
    // left out of the check.
    EXPECT_EQ(g_frameWords[1] & 0xFFFFFF00u, LibraryWord1(&I2ctoDalvo, {}) & 0xFFFFFF00u);
    EXPECT_TRUE(boxes_.Messages().empty());
}

TEST_F(I2cHandlersTest, AnEmptyCrLfLineEndsTheList)
{
    Start();
    TypeLines(ids::kI2cText, {"A0", "", "05"});
    // Confirms that the empty line really is in the control before the click, so the shortened
    // list below comes from the parsing and not from the typing.
    ASSERT_EQ(Text(ids::kI2cText), "A0\r\n\r\n05");
    bench::ClearJournal();
    Click(ids::kI2cToFrame);
    EXPECT_EQ(Calls("I2ctoDalvo").at(0).args.at(0), "[A0]");
    EXPECT_EQ(g_frameWords[1], LibraryWord1(&I2ctoDalvo, {0xA0}));
}

TEST_F(I2cHandlersTest, AListOfMoreThan50EntriesUsesTheFirst50AndSaysSo)
{
    Start();
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += (i ? "\n" : "") + std::to_string(i % 10);
    TypeText(ids::kI2cText, text);
    bench::ClearJournal();
    Click(ids::kI2cToFrame);
    // 0x32 is 50: the list is cut before the conversion, and the length patch follows the cut
    // count, 49 or 0x31, giving 0x3100.
    EXPECT_EQ(Calls("I2ctoDalvo").at(0).args.at(2), "0x32");
    EXPECT_EQ(g_frameWords[1], LibraryWord1(&I2ctoDalvo, std::vector<std::uint8_t>(50, 0)) | 0x3100);
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"I2C frame: 60 bytes, 50 fit; the last 10 were not used."});
}

TEST_F(I2cHandlersTest, BufferReadShowsTheWordCountOfTheReadCount)
{
    Start();
    const struct {
        const char *count;
        // In these rows a multiple of 4 bytes takes 5 words plus 9 for every 4 bytes: 0 gives 5, 4
        // gives 14, and 88 gives 5 + 22 * 9 = 203. One byte beyond such a multiple adds 2 words,
        // so 1 gives 7 and 5 gives 16.
        int words;
    } cases[] = {{"1", 7}, {"4", 14}, {"5", 16}, {"0", 5}, {"88", 203}};
    for (const auto &c : cases) {
        TypeText(ids::kI2cReadCount, c.count);
        // Index 250 lies past the longest frame of the table, 203 words, so the tail check in
        // ExpectFrameShown finds the value if it survives.
        g_frameWords[250] = 0xDEADBEEF; // a new frame starts from zero
        bench::ClearJournal();
        Click(ids::kReadI2cBuffer);
        ASSERT_EQ(Functions(), std::vector<std::string>{"I2cBufferRead"}) << c.count;
        const bench::Call read = Calls("I2cBufferRead").at(0);
        EXPECT_EQ(read.args.at(0), kMaster1);
        EXPECT_EQ(read.args.at(1), "0x40");
        // The read count is typed in decimal, unlike the hexadecimal byte list: "88" must reach
        // the library as 0x58.
        EXPECT_EQ(read.args.at(3), "0x" + (std::stringstream() << std::hex << std::uppercase << std::stoul(c.count)).str());
        ExpectFrameShown(*dialog_, c.words);
    }
    EXPECT_TRUE(boxes_.Messages().empty());
}

TEST_F(I2cHandlersTest, AReadWhoseFrameExceedsTheBufferIsCutAndSaysSo)
{
    Start();
    TypeText(ids::kI2cReadCount, "200");
    Click(ids::kReadI2cBuffer);
    ExpectFrameShown(*dialog_, kFrameWordCount);
    // 200 bytes need 5 + 50 * 9 = 455 words, and 455 - 256 leaves 199 unused.
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Read I2C: 455 frame words, 256 fit; the last 199 were not used."});

    boxes_.Clear();
    // The largest 32-bit count needs more words than 32 bits can hold, so the sum has to be done
    // in 64 bits; wrapped, it would read 1073741827. The rfind from position 0 tests only the
    // start of the message.
    TypeText(ids::kI2cReadCount, "4294967295");
    Click(ids::kReadI2cBuffer);
    EXPECT_EQ(dialog_->m_wordsPerBuffer, kFrameWordCount);
    ASSERT_EQ(boxes_.Texts().size(), 1u);
    EXPECT_EQ(boxes_.Texts()[0].rfind("Read I2C: 9663676419 frame words", 0), 0u) << boxes_.Texts()[0];
}

// 112 bytes take 257 frame words, one more than the buffer: the library
// writes the frame of 111 and refuses the read, and the operator hears both.
TEST_F(I2cHandlersTest, AReadTheLibraryRefusesIsToldOnTheStatusLine)
{
    Start();
    // Kept to show that a read which succeeds leaves the status line as it was.
    const std::string opened = Text(ids::kResetBoard);
    TypeText(ids::kI2cReadCount, "111");
    Click(ids::kReadI2cBuffer);
    EXPECT_EQ(Calls("I2cBufferRead").at(0).result, PLX_STATUS_OK);
    EXPECT_EQ(Text(ids::kResetBoard), opened);
    EXPECT_TRUE(boxes_.Messages().empty());

    TypeText(ids::kI2cReadCount, "112");
    // Drops the accepted read of 111 bytes, so that at(0) below is the refused one.
    bench::ClearJournal();
    Click(ids::kReadI2cBuffer);
    EXPECT_EQ(Calls("I2cBufferRead").at(0).result, PLX_STATUS_INVALID_ARG);
    EXPECT_EQ(Text(ids::kResetBoard), "Read I2C: the library refused the read");
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Read I2C: 257 frame words, 256 fit; the last 1 were not used."});
    ExpectFrameShown(*dialog_, kFrameWordCount);
}

TEST_F(I2cHandlersTest, WithoutAnOpenCardNothingGoesToTheDevice)
{
    Start("sim:0/0a!open");
    TypeLines(ids::kI2cText, {"A0", "00", "12"});
    bench::ClearJournal();
    Click(ids::kWriteI2cBuffer);
    // Only the device write is skipped; the frame is still built from the list, with 0x80 in front
    // as usual.
    EXPECT_EQ(Functions(), std::vector<std::string>{"I2ctoDalvo"});
    EXPECT_EQ(Text(ids::kResetBoard), "No write: the selected board is not open");
    EXPECT_EQ(Calls("I2ctoDalvo").at(0).args.at(0), "[80 00 12]");

    // Puts a known frame in place, so that the refused read below has something it could wrongly
    // clear.
    Click(ids::kI2cToFrame);
    const std::string frameText = dialog_->m_frameText;
    const int words = dialog_->m_wordsPerBuffer;
    bench::ClearJournal();
    TypeText(ids::kI2cReadCount, "4");
    Click(ids::kReadI2cBuffer);
    EXPECT_TRUE(Functions().empty());
    EXPECT_EQ(Text(ids::kResetBoard), "No read: the selected board is not open");
    EXPECT_EQ(dialog_->m_frameText, frameText) << "nothing was read: the frame stays";
    EXPECT_EQ(dialog_->m_wordsPerBuffer, words);
}

} // namespace
