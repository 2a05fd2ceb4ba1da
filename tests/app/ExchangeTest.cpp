// ExchangeTest.cpp: the main dialog's exchange list: its order and the stop
// at the first failing field, each field's prompt with its bounds, the
// character limits, and the handlers that serve the exchange.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "dialog/ControlIds.h"
#include "tests/support/MainDialogFixture.h"

namespace {

using testsupport::MainDialogTest;

// Drives the main dialog through simulated typing, clicks and pastes, then compares three things:
// the control's text, the dialog member behind it, and the prompts collected in boxes_. An
// exchange with dlg::TRUE carries control text into the members and stops at the first field that
// fails, so fields later in the list keep their old values. Tests clear boxes_ between steps
// because prompts accumulate there. The fixture starts the dialog before the test body runs; the
// parameterized loop counter tests use the base fixture and start it themselves.
class ExchangeTest : public MainDialogTest {
protected:
    void SetUp() override
    {
        MainDialogTest::SetUp();
        Start();
    }
};

TEST_F(ExchangeTest, AnEmptiedLoopCounterStopsEveryExchangeBeforeTheLaterFields)
{
    TypeText(ids::kLoopCount, "");
    boxes_.Clear();
    // Baseline for detecting whether the exchange got past the loop counter: the member must still
    // equal this after the "5" is typed.
    const CString i2cBefore = dialog_->m_i2cText;
    TypeMore(ids::kI2cText, "5");
    ASSERT_EQ(boxes_.Texts(), std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(dialog_->Window()->focusWidget(), Item(ids::kLoopCount));
    EXPECT_EQ(dialog_->m_i2cText, i2cBefore);

    boxes_.Clear();
    QTest::mouseClick(Item(ids::kResetEveryLoop), Qt::LeftButton);
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(dialog_->m_resetEveryLoop, dlg::TRUE); // before the loop counter in the list
    EXPECT_EQ(dialog_->m_i2cText, i2cBefore);

    TypeText(ids::kLoopCount, "3");
    boxes_.Clear();
    TypeMore(ids::kCtrlText, "f");
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(dialog_->m_loopCount, 3.0);
    EXPECT_EQ(dialog_->m_ctrlText, "F");
    // The "5" typed while the exchange was blocked stayed in its control, and this first complete
    // exchange finally carries it into the member.
    EXPECT_NE(dialog_->m_i2cText, i2cBefore);
}

struct FieldCase {
    // GoogleTest finds this friend by argument-dependent lookup and prints the id and typed text
    // for a case instead of its raw bytes.
    friend void PrintTo(const FieldCase &c, std::ostream *os) { *os << c.id << " \"" << c.typed << '"'; }
    int id;
    const char *typed;
    const char *prompt; // nullptr: accepted
};

class LoopCounterEntry : public MainDialogTest, public testing::WithParamInterface<FieldCase> {};

// The loop counter has no handler: its value is taken at the next exchange.
TEST_P(LoopCounterEntry, IsCheckedAtTheNextExchange)
{
    Start();
    const FieldCase &c = GetParam();
    TypeText(c.id, c.typed);
    // Typing alone must not prompt; the explicit UpdateData below is what triggers the check.
    EXPECT_TRUE(boxes_.Messages().empty());
    dialog_->UpdateData(dlg::TRUE);
    if (c.prompt == nullptr)
        EXPECT_TRUE(boxes_.Messages().empty()) << c.typed;
    else
        EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{c.prompt}) << c.typed;
}

// Surrounding blanks and fractions are accepted, while trailing letters and "nan" count as no
// number. "1e308" still fits a double, so it gets the prompt with the bounds rather than the one
// for unreadable input.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoopCounterEntry,
    testing::Values(FieldCase{ids::kLoopCount, "abc", "Please enter a number."},
                    FieldCase{ids::kLoopCount, "0", "Please enter a number between 1 and 1000000."},
                    FieldCase{ids::kLoopCount, "2000000", "Please enter a number between 1 and 1000000."},
                    FieldCase{ids::kLoopCount, "2.5", nullptr}, FieldCase{ids::kLoopCount, " 7 ", nullptr},
                    FieldCase{ids::kLoopCount, "7x", "Please enter a number."},
                    FieldCase{ids::kLoopCount, "nan", "Please enter a number."},
                    FieldCase{ids::kLoopCount, "1e308", "Please enter a number between 1 and 1000000."}));

TEST_F(ExchangeTest, LoopCounterOfTwoAndAHalfIsKept)
{
    TypeText(ids::kLoopCount, "2.5");
    dialog_->UpdateData(dlg::TRUE);
    EXPECT_EQ(dialog_->m_loopCount, 2.5);
}

TEST_F(ExchangeTest, WordsPerBufferPromptsAtTheKeystrokeThatLeavesItsRange)
{
    TypeText(ids::kWordsPerBuffer, "25");
    EXPECT_TRUE(boxes_.Messages().empty()); // cleared, then 2, then 25
    // Appending 7 to 25 gives 257, one past the upper bound, so the prompt comes from this
    // keystroke without an explicit UpdateData.
    TypeMore(ids::kWordsPerBuffer, "7");
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Please enter an integer between 1 and 256."});
    // The rejected value stays in the member.
    EXPECT_EQ(dialog_->m_wordsPerBuffer, 257);
}

TEST_F(ExchangeTest, WordsPerBufferCleared0AndTooLarge)
{
    TypeText(ids::kWordsPerBuffer, "");
    EXPECT_TRUE(boxes_.Messages().empty());
    // The emptied field must stay empty; a 0 written back by the handler would get in the way of
    // the next digit typed.
    EXPECT_EQ(dialog_->GetDlgItem(ids::kWordsPerBuffer).GetWindowText(), "");
    TypeMore(ids::kWordsPerBuffer, "0");
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Please enter an integer between 1 and 256."});
    boxes_.Clear();
    // Typed, a prompt selects the text and the next digit replaces it, so
    // an overflowing number arrives by paste.
    PasteText(ids::kWordsPerBuffer, "999999999999");
    // The pasted number doesn't fit a 32-bit int, so it fails as unreadable before the bounds are
    // considered, and the prompt names none.
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Please enter an integer."});
}

TEST_F(ExchangeTest, WordsPerBufferIsDigitsOnlyForTypingButNotForPaste)
{
    TypeText(ids::kWordsPerBuffer, "1x2");
    EXPECT_EQ(Text(ids::kWordsPerBuffer), "12");
    // The digit filter dropped the typed x above, but a paste goes round it, so the minus sign
    // arrives and the range check has to catch it.
    PasteText(ids::kWordsPerBuffer, "-3");
    EXPECT_EQ(Text(ids::kWordsPerBuffer), "-3");
    EXPECT_EQ(boxes_.Texts().back(), "Please enter an integer between 1 and 256.");
}

TEST_F(ExchangeTest, MsPerLoopEmptiedOrNegativeAsksForAPositiveInteger)
{
    TypeText(ids::kMsPerLoop, "");
    dialog_->UpdateData(dlg::TRUE);
    EXPECT_EQ(boxes_.Texts().back(), "Please enter a positive integer.");
    boxes_.Clear();
    PasteText(ids::kMsPerLoop, "-3");
    EXPECT_EQ(boxes_.Texts().back(), "Please enter a positive integer.");
    boxes_.Clear();
    // A readable positive number gets the prompt with the bounds: 5001 is one above the limit,
    // unlike the empty and negative inputs before it.
    PasteText(ids::kMsPerLoop, "5001");
    EXPECT_EQ(boxes_.Texts().back(), "Please enter an integer between 1 and 5000.");
}

TEST_F(ExchangeTest, ReadByteCountTakesAnyUnsignedNumber)
{
    PasteText(ids::kI2cReadCount, "4294967295");
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(dialog_->m_i2cReadCount, 4294967295u);
    PasteText(ids::kI2cReadCount, "-1");
    // Converted to 32 bits unsigned, -1 would also be 4294967295, so the prompt, not the unchanged
    // member below, shows that it was refused.
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Please enter a positive integer."});
    EXPECT_EQ(dialog_->m_i2cReadCount, 4294967295u);
}

TEST_F(ExchangeTest, ControlValueTakesTwoCharactersInUpperCase)
{
    // The third character exceeds the limit of two and is dropped; the remaining "ff" is converted
    // to upper case in both control and member.
    TypeText(ids::kCtrlText, "ffe");
    EXPECT_EQ(Text(ids::kCtrlText), "FF");
    EXPECT_EQ(dialog_->m_ctrlText, "FF");
}

TEST_F(ExchangeTest, FrameEditorTakes2560CharactersWithLineEndsCountingTwo)
{
    auto *edit = qobject_cast<QPlainTextEdit *>(Item(ids::kFrameEdit));
    ASSERT_NE(edit, nullptr);
    // 256 words of eight digits with CR LF between them: 256 * 10 - 2.
    std::string frame;
    for (int i = 0; i < 256; ++i)
        frame += (i ? "\r\n" : "") + std::string("0000ABCD");
    // One word too many: 2558 + 10 = 2568 characters. The limit of 2560 keeps the line end after
    // word 256 and cuts the whole of word 257.
    QApplication::clipboard()->setText(QString::fromStdString(frame + "\r\n0000ABCD"));
    edit->setFocus();
    edit->selectAll();
    dialog_->m_frameEdit.Paste();
    EXPECT_EQ(Text(ids::kFrameEdit).size(), 2560u);
    EXPECT_TRUE(boxes_.Messages().empty());
    // The line left empty by the cut isn't counted as a word, so the count stays at its maximum of
    // 256 and no range prompt appears.
    EXPECT_EQ(dialog_->m_wordsPerBuffer, 256);
    EXPECT_EQ(Text(ids::kWordsPerBuffer), "256");
}

TEST_F(ExchangeTest, IntoTheControlsTheConstructedLoopCountShowsZeroWithoutPrompt)
{
    dialog_->m_loopCount = 0;
    // Zero lies below the loop counter's minimum of 1, but dlg::FALSE copies members into
    // controls, and that direction shows the value without a bounds prompt.
    dialog_->UpdateData(dlg::FALSE);
    EXPECT_EQ(Text(ids::kLoopCount), "0");
    EXPECT_TRUE(boxes_.Messages().empty());
}

TEST_F(ExchangeTest, CopyAndPasteInTheFrameEditor)
{
    TypeText(ids::kFrameEdit, "12\n34");
    auto *edit = qobject_cast<QPlainTextEdit *>(Item(ids::kFrameEdit));
    ASSERT_NE(edit, nullptr);
    // Starting from an empty clipboard makes the next check meaningful: text there could only have
    // come from the copy button.
    QApplication::clipboard()->clear();
    Click(ids::kCopyFrame); // nothing selected: the clipboard stays as it is
    EXPECT_EQ(QApplication::clipboard()->text(), "");
    dialog_->m_frameEdit.SetSel(0, -1);
    Click(ids::kCopyFrame);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "12\n34");

    // The whole text is still selected from the copy, so the cursor moves to the end to make the
    // paste append instead of replace.
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    edit->setTextCursor(cursor);
    QApplication::clipboard()->setText("\n56");
    Click(ids::kPasteFrame);
    // The control's text is read with CR LF line ends, although the clipboard held bare line
    // feeds.
    EXPECT_EQ(Text(ids::kFrameEdit), "12\r\n34\r\n56");
    // The paste ran the frame text's change handler.
    EXPECT_EQ(dialog_->m_wordsPerBuffer, 3);
    EXPECT_EQ(Text(ids::kWordsPerBuffer), "3");
}

TEST_F(ExchangeTest, TheBoardComboIsActedOnOnlyWhenItsListCloses)
{
    // SetUp has already started a dialog on the default bench, so the fixture is torn down and set
    // up again before starting with two simulated cards.
    MainDialogTest::TearDown();
    MainDialogTest::SetUp();
    Start("sim:0/0a,1/03");
    ASSERT_EQ(dialog_->GetDlgItem(ids::kBoardCombo).GetWindowText(), "Slot 03  Bus 01");
    Key(ids::kBoardCombo, Qt::Key_Down);
    EXPECT_EQ(Text(ids::kBoardCombo), "Slot 0a  Bus 00");
    // The arrow key changes only the text shown; the member keeps the previous board until the
    // list has been opened and closed.
    EXPECT_EQ(dialog_->m_boardName, "Slot 03  Bus 01");
    dlg::ComboBoxCtrl combo(Item(ids::kBoardCombo));
    combo.ShowDropDown(true);
    combo.ShowDropDown(false);
    EXPECT_EQ(dialog_->m_boardName, "Slot 0a  Bus 00");
}

} // namespace
