// StartupTest.cpp: the main dialog's initialisation with and without a
// card, its first focus, and the ways it closes (Exit, Enter, Escape, the
// close box).
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>

#include "app/MasterTestApp.h"
#include "dialog/ControlIds.h"
#include "tests/support/MainDialogFixture.h"

namespace {

using testsupport::MainDialogTest;

// Starts the main dialog against a simulated card or none, sends it keys, clicks and a close
// event, and checks the state it is left in. A test calls Start before it touches a control, since
// dialog_ and its texts are read from then on. Message boxes, file choices and device calls are
// recorded or answered by the fixture, so a test can also prove that something did not happen. The
// closing tests tell the ways out apart by the modal result and by the Reset button's text, which
// Stop overwrites.
class StartupTest : public MainDialogTest {};

// Under a file size limit (ulimit -f) a save that goes past it fails like
// any failed write: the program goes on, says why, and leaves no temporary
// file beside the target.
TEST_F(StartupTest, AFileSizeLimitFailsTheSaveInsteadOfEndingTheProgram)
{
    // The threadsafe style runs the test program again for the child instead of going on from a
    // bare fork, which matters once Qt may have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // This body runs in the child process, so the lowered limit and the abrupt exit never reach
    // the other tests.
    const auto saveOverLimit = [&] {
        PrepareProcess();
        Start();
        TypeText(ids::kFrameEdit, "1\nabcd\nffffffff");
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Lowering just the soft limit keeps the hard one, so the old value can be put back
        // without privileges. At 20 bytes the save has to fail. Passing the limit also raises
        // SIGXFSZ, whose default action ends the process, so the expected exit status 0 needs that
        // signal to be harmless.
        const rlimit small{20, limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        files_.Answer((dir_ / "frame.txt").string());
        Click(ids::kSaveFrameFile);
        setrlimit(RLIMIT_FSIZE, &limit); // the death test's own record of stderr is a file too
        // Message and entry count go out on one line because the parent sees nothing of the child
        // but stderr and the exit status. A temporary file left behind would raise the count above
        // 1.
        std::fprintf(stderr, "[%s] entries=%d", boxes_.Texts().at(0).c_str(),
                     static_cast<int>(std::distance(std::filesystem::directory_iterator(dir_), {})));
        // Leaves without running destructors or exit handlers, so the child skips the dialog's
        // teardown. Nothing printed is lost, as stderr is unbuffered.
        std::_Exit(0);
    };
    EXPECT_EXIT(saveOverLimit(), testing::ExitedWithCode(0),
                "\\[Save dalvo file: .*/frame.txt: write failed: File too large. The frame was not saved; the file "
                "was left as it was.\\] entries=1");
}

TEST_F(StartupTest, NoBoardStartShowsItsTextAndDisablesTheLoopAndFifoControls)
{
    // The null second argument goes with the check below that no plx-i2c.txt exists: the start
    // must not create one either.
    Start("sim:", nullptr);
    EXPECT_EQ(dialog_->GetWindowText(), "Dalvo");
    EXPECT_EQ(Text(ids::kResetBoard), "No Vizuvadurid board found.");
    EXPECT_EQ(dialog_->GetDlgItem(ids::kBoardCombo).GetWindowText(), "");
    EXPECT_EQ(Text(ids::kLoopCount), "1");
    EXPECT_EQ(Text(ids::kWordsPerBuffer), "1");
    EXPECT_EQ(Text(ids::kMsPerLoop), "100");
    for (int id : {ids::kFifoWrite, ids::kStop, ids::kLoopSpin, ids::kLoopCount, ids::kLogToFile, ids::kFifoRead})
        EXPECT_FALSE(Enabled(id)) << id;
    // These need no open card to be enabled, so a check that everything is greyed out would be
    // wrong.
    for (int id : {ids::kStatusRead, ids::kCtrlWrite, ids::kResetBoard, ids::kI2cToFrame, ids::kExit})
        EXPECT_TRUE(Enabled(id)) << id;
    // The start-up file is read only when a card was found.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "plx-i2c.txt"));
    EXPECT_TRUE(boxes_.Messages().empty());
    // Only the scan reached the devices: 4 buses of 32 slots.
    const std::vector<std::string> calls = Functions();
    // 4 x 32 = 128 calls means one register read per slot; an attempt to open a card would add a
    // call or show another function name.
    EXPECT_EQ(calls.size(), 4u * 32u);
    for (const std::string &function : calls)
        EXPECT_EQ(function, "PlxPciConfigRegisterRead");
}

TEST_F(StartupTest, NoBoardStartIgnoresAStartUpFileThatIsThere)
{
    // The same file text fills the I2C edit in the next test, where a card is present, so the
    // empty edits here come from the missing card.
    Start("sim:", "a0 0 12");
    EXPECT_EQ(Text(ids::kI2cText), "");
    EXPECT_EQ(Text(ids::kFrameEdit), "");
}

TEST_F(StartupTest, BoardStartOpensTheCardAndShowsThePreloadedFrame)
{
    Start("", "a0 0 12");
    EXPECT_EQ(dialog_->GetWindowText(), "Dalvo");
    EXPECT_EQ(Text(ids::kResetBoard), "Vizuvadurid board opened (Reset button)");
    EXPECT_EQ(Text(ids::kBoardCombo), "Slot 0a  Bus 00");
    // The file's "a0 0 12" comes back with one byte per line, in upper case and padded to two
    // digits: 0 becomes 00. Line breaks read back as \r\n.
    EXPECT_EQ(Text(ids::kI2cText), "A0\r\n00\r\n12");
    EXPECT_FALSE(Text(ids::kFrameEdit).empty());
    EXPECT_EQ(Text(ids::kLoopCount), "1");
    EXPECT_EQ(Text(ids::kMsPerLoop), "100");
    for (int id : {ids::kFifoWrite, ids::kLoopSpin, ids::kLoopCount, ids::kFifoRead})
        EXPECT_TRUE(Enabled(id)) << id;
    // A card enables the FIFO and loop controls but not Stop, as no run is going.
    EXPECT_FALSE(Enabled(ids::kStop));
}

TEST_F(StartupTest, TheTemplateHidesBoardConfigAndLogToFile)
{
    Start();
    for (int id : {ids::kBoardConfig, ids::kLogToFile}) {
        EXPECT_FALSE(dialog_->GetDlgItem(id).IsWindowVisible()) << id;
        EXPECT_FALSE(Enabled(id)) << id;
    }
}

TEST_F(StartupTest, TheFocusStartsOnExit)
{
    Start();
    // Asks the window for its focus child, which Qt keeps even while the window is not the active
    // one.
    EXPECT_EQ(dialog_->Window()->focusWidget(), Item(ids::kExit));
}

// Enter in a single-line edit presses Exit, which ends the dialog.
class EnterInSingleLineEdit : public MainDialogTest, public testing::WithParamInterface<int> {};

TEST_P(EnterInSingleLineEdit, PressesExit)
{
    Start();
    Key(GetParam(), Qt::Key_Return);
    EXPECT_TRUE(dialog_->HasEnded());
    // IDOK tells this way out from Escape and the close box, which give IDCANCEL.
    EXPECT_EQ(dialog_->ModalResult(), dlg::IDOK);
    EXPECT_TRUE(boxes_.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Edits, EnterInSingleLineEdit,
                         testing::Values(ids::kLoopCount, ids::kWordsPerBuffer, ids::kMsPerLoop, ids::kCtrlText,
                                         ids::kI2cReadCount));

// Enter in the multi-line edits inserts a line break and leaves the dialog open.
class EnterInMultiLineEdit : public MainDialogTest, public testing::WithParamInterface<int> {};

TEST_P(EnterInMultiLineEdit, InsertsALineBreak)
{
    Start();
    TypeText(GetParam(), "12\n34");
    EXPECT_EQ(Text(GetParam()), "12\r\n34");
    EXPECT_FALSE(dialog_->HasEnded());
}

INSTANTIATE_TEST_SUITE_P(Edits, EnterInMultiLineEdit, testing::Values(ids::kFrameEdit, ids::kI2cText, ids::kJtagText));

TEST_F(StartupTest, EnterInTheReadBackBoxDoesNothing)
{
    Start();
    // Unlike the single-line edits, this box neither passes Enter on to Exit nor takes a line
    // break.
    Key(ids::kReadText, Qt::Key_Return);
    EXPECT_EQ(Text(ids::kReadText), "");
    EXPECT_FALSE(dialog_->HasEnded());
}

TEST_F(StartupTest, ExitRunsStopAfterClosing)
{
    Start();
    Click(ids::kExit);
    EXPECT_TRUE(dialog_->HasEnded());
    EXPECT_EQ(dialog_->ModalResult(), dlg::IDOK);
    // Stop before any run reports -1 loops.
    EXPECT_EQ(Text(ids::kResetBoard), "Interrupt : -1 loop(s) completed.");
}

TEST_F(StartupTest, ExitWithAFailingFieldPromptsStaysOpenAndStillStops)
{
    Start();
    // 0 lies just below the range 1 through 1000000, so the exchange that Exit runs fails at this
    // field.
    TypeText(ids::kLoopCount, "0");
    Click(ids::kExit);
    EXPECT_FALSE(dialog_->HasEnded());
    ASSERT_EQ(boxes_.Texts(), std::vector<std::string>{"Please enter a number between 1 and 1000000."});
    EXPECT_EQ(dialog_->Window()->focusWidget(), Item(ids::kLoopCount));
    // Stop runs even though the exchange failed and the dialog stayed open.
    EXPECT_EQ(Text(ids::kResetBoard), "Interrupt : -1 loop(s) completed.");
    EXPECT_TRUE(Enabled(ids::kFifoWrite));
    EXPECT_FALSE(Enabled(ids::kStop));
}

TEST_F(StartupTest, EscapeEndsWithoutExchangeOrStop)
{
    Start();
    TypeText(ids::kLoopCount, "abc");
    // Drops whatever typing may have reported, so the empty list checked below speaks for Escape
    // alone.
    boxes_.Clear();
    Key(ids::kLoopCount, Qt::Key_Escape);
    EXPECT_TRUE(dialog_->HasEnded());
    EXPECT_EQ(dialog_->ModalResult(), dlg::IDCANCEL);
    // "abc" is no number, so an exchange would have prompted; no box means none was run.
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(Text(ids::kResetBoard), "Vizuvadurid board opened (Reset button)");
}

TEST_F(StartupTest, TheCloseBoxEndsWithoutStop)
{
    Start();
    QCloseEvent close;
    // sendEvent delivers the event before it returns, so the result can be checked at once without
    // an event loop.
    QCoreApplication::sendEvent(dialog_->Window(), &close);
    EXPECT_TRUE(dialog_->HasEnded());
    EXPECT_EQ(dialog_->ModalResult(), dlg::IDCANCEL);
    EXPECT_EQ(Text(ids::kResetBoard), "Vizuvadurid board opened (Reset button)");
}

} // namespace
