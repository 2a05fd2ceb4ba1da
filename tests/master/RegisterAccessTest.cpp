// RegisterAccessTest.cpp: the receiver FIFO read, the status read and the
// control register write on the real dialog, checked through the bench.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/Boards.h"
#include "devices/Dalvo.h"
#include "dialog/ControlIds.h"
#include "tests/master/MasterDialogFixture.h"

namespace {

// Clicks the dialog's read and write buttons against a bench card and compares the dialog's
// fields, the texts on its controls and the journal of board calls. Start opens each test, as it
// builds the dialog and leaves the journal empty. Preloads and SetStatus then give master 1 known
// contents before a click. Where a click must be refused, the journal has to stay empty and the
// text of kResetBoard tells why.
constexpr char kFifoRead[] = "VizuvaduridReceiverFIFORead";
constexpr char kStatusRead[] = "VizuvaduridStatusRead";
constexpr char kCtrlWrite[] = "VizuvaduridCtrlWrite";
constexpr char kNotHex[] = "No write: the control value is not hexadecimal";

using RegisterAccessTest = MasterDialogTest;

// A word read from an empty FIFO is expected as all ones. Each line is 8 digits plus CR LF, so 30
// lines make 300 characters.
std::string EmptyWordLines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "FFFFFFFF\r\n";
    return text;
}

// Sets master 1's status register of the default card to exactly `status`.
void SetStatus(std::uint32_t status)
{
    bench::EnableJournal(false); // the journal keeps the console's calls alone
    // The reset comes before the raise so that flags of an earlier call cannot remain: after 0xF,
    // raising 0xAB has to show AB, not the union AF.
    VizuvaduridReset(SelectedOpenCard()->master1);
    bench::EnableJournal(true);
    ASSERT_TRUE(bench::RaiseStatusFlags(0, 0x0A, 1, status));
}

TEST_F(RegisterAccessTest, AFifoReadShowsThirtyTwoWordLines)
{
    Start();
    const std::uint32_t preload[] = {0x12, 0xABCD};
    ASSERT_TRUE(bench::PreloadReceiver(0, 0x0A, 1, preload));
    Click(ids::kFifoRead);

    // Two preloaded words and 30 empty ones fill the 32 lines, 10 characters each, which gives the
    // 320 checked below.
    const std::string expected = "00000012\r\n0000ABCD\r\n" + EmptyWordLines(30);
    EXPECT_EQ(dialog_->m_readText, expected);
    EXPECT_EQ(dialog_->m_readText.size(), 320u);
    EXPECT_EQ(Text(ids::kReadText), expected);
    const std::vector<bench::Call> reads = Calls(kFifoRead);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].args.at(0), "card@00:0A/m1");
    // 0x20 is 32: the click asks for all the words in one call, whatever the FIFO holds.
    EXPECT_EQ(reads[0].args.at(2), "0x20");

    // The FIFO is empty now: 32 lines still.
    Click(ids::kFifoRead);
    EXPECT_EQ(Text(ids::kReadText), EmptyWordLines(32));
}

TEST_F(RegisterAccessTest, AStatusReadShowsAtLeastTwoUpperCaseDigits)
{
    Start();
    // Two digits are the minimum width, not a limit: 0x5 is padded to 05, while 0x100 keeps its
    // three digits.
    const struct {
        std::uint32_t status;
        const char *shown;
    } cases[] = {
        {0x0, "00\r\n"},     {0x5, "05\r\n"},     {0xF, "0F\r\n"},
        {0xAB, "AB\r\n"},    {0x100, "100\r\n"},  {0x1234, "1234\r\n"},
        {0xDEADBEEF, "DEADBEEF\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        SetStatus(c.status);
        Click(ids::kStatusRead);
        EXPECT_EQ(dialog_->m_readText, c.shown);
        EXPECT_EQ(Text(ids::kReadText), c.shown);
    }
    // The journal is not cleared between cases, so this total proves one status read per click.
    EXPECT_EQ(Calls(kStatusRead).size(), std::size(cases));
    EXPECT_EQ(Calls(kStatusRead).at(0).args.at(0), "card@00:0A/m1");
}

TEST_F(RegisterAccessTest, EachReadReplacesTheOther)
{
    Start();
    SetStatus(0x5);
    Click(ids::kFifoRead);
    Click(ids::kStatusRead);
    EXPECT_EQ(Text(ids::kReadText), "05\r\n");
    Click(ids::kFifoRead);
    EXPECT_EQ(Text(ids::kReadText), EmptyWordLines(32));
}

TEST_F(RegisterAccessTest, AControlWriteSendsTheTypedValueAndLeavesTheReadBackAlone)
{
    Start();
    SetStatus(0x5);
    Click(ids::kStatusRead);
    TypeText(ids::kCtrlText, "fff"); // upper case, two characters at most
    ASSERT_EQ(Text(ids::kCtrlText), "FF");
    ASSERT_EQ(dialog_->m_ctrlText, "FF");
    const std::string statusLine = Text(ids::kResetBoard);
    // Drops the status read made above, so that the control write must be the one call listed.
    bench::ClearJournal();
    Click(ids::kCtrlWrite);

    EXPECT_EQ(Functions(), std::vector<std::string>{kCtrlWrite});
    EXPECT_EQ(Calls(kCtrlWrite).at(0).args, (std::vector<std::string>{"card@00:0A/m1", "0xFF"}));
    EXPECT_EQ(bench::InspectMaster(0, 0x0A, 1)->control, 0xFFu);
    EXPECT_EQ(Text(ids::kReadText), "05\r\n");
    EXPECT_EQ(dialog_->m_readText, "05\r\n");
    EXPECT_EQ(Text(ids::kResetBoard), statusLine);
}

TEST_F(RegisterAccessTest, AControlValueIsReadAsHexadecimalOrWritesNothing)
{
    Start();
    // Parsing takes leading blanks and a sign, then stops at the first character that is no hex
    // digit: 1G gives 1, and -1 wraps to 32 one bits. A text without a leading number is refused.
    const struct {
        const char *text;
        bool writes;
        const char *value;
    } cases[] = {
        {"7", true, "0x7"},    {"A", true, "0xA"},       {"-1", true, "0xFFFFFFFF"},
        {"0X", true, "0x0"},   {"1G", true, "0x1"},      {" 3", true, "0x3"},
        {"", false, nullptr},  {"G", false, nullptr},    {"-", false, nullptr},
        {"+", false, nullptr}, {"  ", false, nullptr},   {"X1", false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // The 5 makes the case's text a real change, even when that text is empty, and the
        // assertion below confirms that the edit reached the field.
        SetText(ids::kCtrlText, "5");
        SetText(ids::kCtrlText, c.text);
        ASSERT_EQ(dialog_->m_ctrlText, c.text);
        // Set anew for each case, otherwise the refusal left by one case would satisfy the check
        // of the next.
        SetText(ids::kResetBoard, "status");
        bench::ClearJournal();
        Click(ids::kCtrlWrite);

        if (c.writes) {
            ASSERT_EQ(Calls(kCtrlWrite).size(), 1u);
            EXPECT_EQ(Calls(kCtrlWrite)[0].args.at(1), c.value);
            EXPECT_EQ(Text(ids::kResetBoard), "status");
        } else {
            EXPECT_EQ(Functions(), std::vector<std::string>{});
            EXPECT_EQ(Text(ids::kResetBoard), kNotHex);
        }
    }
}

TEST_F(RegisterAccessTest, NothingGoesToACardThatWasNeverOpened)
{
    Start("sim:0/0a!open");
    SetText(ids::kReadText, "earlier read");
    // A valid value, so the write can be refused only because of the board.
    SetText(ids::kCtrlText, "1");
    bench::ClearJournal();

    Click(ids::kFifoRead);
    EXPECT_EQ(Text(ids::kResetBoard), "No read: the selected board is not open");
    EXPECT_EQ(Text(ids::kReadText), "");
    // Put back because the refused FIFO read has just blanked it; the status read must do its own
    // blanking.
    SetText(ids::kReadText, "earlier read");
    Click(ids::kStatusRead);
    EXPECT_EQ(Text(ids::kResetBoard), "No read: the selected board is not open");
    EXPECT_EQ(Text(ids::kReadText), "");
    SetText(ids::kResetBoard, "status");
    Click(ids::kCtrlWrite);
    EXPECT_EQ(Text(ids::kResetBoard), "No write: the selected board is not open");

    EXPECT_EQ(Functions(), std::vector<std::string>{});
}

} // namespace
