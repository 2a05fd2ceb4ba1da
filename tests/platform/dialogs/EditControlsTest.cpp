// EditControlsTest.cpp: the edits as the console sees them: CR LF line
// ends, character limits for typing and pasting, digits only, upper case,
// writes of equal text, the rich edit's event mask, copy and paste.
#include <QClipboard>
#include <QGuiApplication>

#include "platform/dialogs/Wnd.h"
#include "tests/platform/dialogs/DialogFixture.h"

namespace testdialog {
namespace {

using dlg::Notification;

// These tests work on a control from two sides: Qt keys and widget calls act as the user, dlg::Wnd
// calls as the program. Widget text has LF breaks and Wnd text has CR LF, so an expectation must
// match the side it reads.
class EditControlsTest : public DialogFixture {
protected:
    dlg::Wnd wnd(int id) const { return dialog.GetDlgItem(id); }
    // Counts the EN_CHANGE entries recorded for one control since dialog.notifications was last
    // cleared, so a test that changes text while setting up must clear the list before it counts.
    int changes(int id) const
    {
        int count = 0;
        for (const auto &[controlId, code] : dialog.notifications)
            count += controlId == id && code == Notification::EN_CHANGE ? 1 : 0;
        return count;
    }
    static void setClipboard(const QString &text) { QGuiApplication::clipboard()->setText(text); }
};

TEST_F(EditControlsTest, MultiLineTextGoesOutWithCrLf)
{
    QPlainTextEdit *multi = textEdit(kMulti);
    multi->setFocus();
    QTest::keyClicks(multi, "ab");
    QTest::keyClick(multi, Qt::Key_Return);
    QTest::keyClicks(multi, "cd");
    EXPECT_EQ(multi->toPlainText(), "AB\nCD");
    EXPECT_EQ(wnd(kMulti).GetWindowText(), "AB\r\nCD");
    EXPECT_EQ(wnd(kRich).GetWindowText(), "");
}

TEST_F(EditControlsTest, LineEndsComeInAsLineBreaks)
{
    // A CR LF pair must give one break, not two: with CR and LF each taken as a break, the first
    // text would have three blocks.
    for (const char *text : {"A\r\nB", "A\nB", "A\rB"}) {
        wnd(kRich).SetWindowText(text);
        EXPECT_EQ(textEdit(kRich)->document()->blockCount(), 2) << text;
        EXPECT_EQ(wnd(kRich).GetWindowText(), "A\r\nB") << text;
    }
    wnd(kMulti).SetWindowText("1\r\n\r\n2\r\n");
    EXPECT_EQ(textEdit(kMulti)->toPlainText(), "1\n\n2\n");
    EXPECT_EQ(wnd(kMulti).GetWindowText(), "1\r\n\r\n2\r\n");
}

TEST_F(EditControlsTest, TypingStopsAtTheLimitWithLineEndsCountingTwo)
{
    QPlainTextEdit *rich = textEdit(kRich); // limit 20 since the first exchange
    rich->setFocus();
    QTest::keyClicks(rich, "123456789");
    QTest::keyClick(rich, Qt::Key_Return); // 11
    QTest::keyClicks(rich, "12345678"); // 19
    QTest::keyClick(rich, Qt::Key_Return); // needs 2: refused
    EXPECT_EQ(wnd(kRich).GetWindowText(), "123456789\r\n12345678");
    // The refused Return left 19 characters, so the 9 still fits and makes 20, and x, y and z are
    // refused.
    QTest::keyClicks(rich, "9xyz");
    EXPECT_EQ(wnd(kRich).GetWindowText(), "123456789\r\n123456789");
    QTest::keyClick(rich, Qt::Key_Backspace);
    QTest::keyClick(rich, Qt::Key_Backspace);
    QTest::keyClick(rich, Qt::Key_Return); // 18 + 2
    EXPECT_EQ(wnd(kRich).GetWindowText(), "123456789\r\n1234567\r\n");
}

TEST_F(EditControlsTest, TypingOverASelectionCountsWhatIsReplaced)
{
    QLineEdit *single = lineEdit(kSingle); // limit 2
    QTest::keyClicks(single, "ab");
    // The edit is full at two characters, but the two selected ones are about to go: 2 - 2 + 1 =
    // 1, so the c gets in. Counting 2 + 1 would refuse it.
    single->selectAll();
    QTest::keyClicks(single, "c");
    EXPECT_EQ(single->text(), "C");
}

TEST_F(EditControlsTest, PasteIsCutToWhatFits)
{
    QPlainTextEdit *rich = textEdit(kRich);
    wnd(kRich).SetWindowText("0123456789ABCDE"); // 15 of 20
    rich->moveCursor(QTextCursor::End);
    setClipboard("vwxyz12345");
    rich->paste();
    EXPECT_EQ(wnd(kRich).GetWindowText(), "0123456789ABCDEvwxyz");

    // A line end that does not fit whole is not pasted.
    wnd(kRich).SetWindowText("0123456789ABCDEFGH"); // 18
    rich->moveCursor(QTextCursor::End);
    // Z makes 19 and leaves one place, while the line end needs two. The paste stops there: Y
    // would fit in that place by itself, yet it is not moved up to follow Z.
    setClipboard("Z\r\nY");
    rich->paste();
    EXPECT_EQ(wnd(kRich).GetWindowText(), "0123456789ABCDEFGHZ");

    QLineEdit *single = lineEdit(kSingle);
    single->setFocus();
    setClipboard("xyz");
    QTest::keyClick(single, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(single->text(), "XY");
}

// The limits hold for the user's input, not for SetWindowText: six characters stay in an edit
// limited to 2. Code that reads an edit cannot take its limit as the longest possible text.
TEST_F(EditControlsTest, ProgramWritesAreNotLimited)
{
    wnd(kSingle).SetWindowText("LONGER");
    EXPECT_EQ(wnd(kSingle).GetWindowText(), "LONGER");
    wnd(kRich).SetWindowText(std::string(30, '7'));
    EXPECT_EQ(wnd(kRich).GetWindowText(), std::string(30, '7'));
}

// The filter drops the typed a, minus and space. A paste goes around it, so the text of such an
// edit can still hold a sign or a letter when it is read.
TEST_F(EditControlsTest, DigitsOnlyFiltersTypingButNotPasting)
{
    QLineEdit *number = lineEdit(kInt);
    number->clear();
    QTest::keyClicks(number, "1a-2 3");
    EXPECT_EQ(number->text(), "123");
    number->clear();
    setClipboard("-3x");
    number->setFocus();
    QTest::keyClick(number, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(number->text(), "-3x");
}

TEST_F(EditControlsTest, UpperCaseHoweverLettersArrive)
{
    QPlainTextEdit *multi = textEdit(kMulti);
    multi->setFocus();
    QTest::keyClicks(multi, "ab");
    setClipboard("cd");
    multi->paste();
    EXPECT_EQ(multi->toPlainText(), "ABCD");
    wnd(kMulti).SetWindowText("ef\r\ngh");
    EXPECT_EQ(wnd(kMulti).GetWindowText(), "EF\r\nGH");
    QTest::keyClicks(lineEdit(kSingle), "q");
    EXPECT_EQ(lineEdit(kSingle)->text(), "Q");
    QTest::keyClicks(lineEdit(kInt), "");
    wnd(kNumber).SetWindowText("abc");
    EXPECT_EQ(wnd(kNumber).GetWindowText(), "abc") << "only edits with the style change case";
}

TEST_F(EditControlsTest, WritingEqualTextLeavesCaretSelectionAndUndoAlone)
{
    QPlainTextEdit *multi = textEdit(kMulti);
    multi->setFocus();
    QTest::keyClicks(multi, "ab");
    QTest::keyClick(multi, Qt::Key_Return);
    QTest::keyClicks(multi, "cd");
    QTextCursor cursor = multi->textCursor();
    // The break counts as one position in the document, so 1 to 4 selects B, the break and C.
    cursor.setPosition(1);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    multi->setTextCursor(cursor);
    dialog.notifications.clear();

    // This equals the document's text once line ends are converted, although the widget holds LF.
    // A comparison without the conversion would see a difference and replace the text.
    wnd(kMulti).SetWindowText("AB\r\nCD");
    EXPECT_EQ(multi->textCursor().anchor(), 1);
    EXPECT_EQ(multi->textCursor().position(), 4);
    EXPECT_TRUE(multi->document()->isUndoAvailable());
    EXPECT_EQ(changes(kMulti), 0);

    // An exchange after each keystroke writes the same text back: nothing moves.
    multi->moveCursor(QTextCursor::End);
    // The exchange below reads the controls and writes the members back between two keystrokes. If
    // that write replaced the text, the caret could move and f would land in the wrong place.
    QTest::keyClicks(multi, "e");
    dialog.UpdateData(dlg::TRUE);
    dialog.UpdateData(dlg::FALSE);
    QTest::keyClicks(multi, "f");
    EXPECT_EQ(multi->toPlainText(), "AB\nCDEF");
    multi->undo();
    EXPECT_NE(multi->toPlainText(), "AB\nCDEF") << "the typing is still in the undo history";

    QLineEdit *single = lineEdit(kNumber);
    single->clear();
    QTest::keyClicks(single, "123");
    // Qt's own setText would put the caret at the end and empty the undo history even for equal
    // text, so caret 1 and an available undo show that the write was skipped.
    single->setCursorPosition(1);
    wnd(kNumber).SetWindowText("123");
    EXPECT_EQ(single->cursorPosition(), 1);
    EXPECT_TRUE(single->isUndoAvailable());

    // A different text does replace it.
    dialog.notifications.clear();
    wnd(kMulti).SetWindowText("X");
    EXPECT_EQ(multi->toPlainText(), "X");
    EXPECT_EQ(changes(kMulti), 1);
}

TEST_F(EditControlsTest, ChangesRaiseOneNotificationEach)
{
    QTest::keyClicks(lineEdit(kInt), "12");
    EXPECT_EQ(changes(kInt), 2);
    dialog.notifications.clear();
    wnd(kMulti).SetWindowText("NEW\r\nTEXT");
    EXPECT_EQ(changes(kMulti), 1);
    wnd(kSingle).SetWindowText("Z");
    EXPECT_EQ(changes(kSingle), 1);
}

TEST_F(EditControlsTest, RichEditIsSilentUntilItsEventMaskAsksForChanges)
{
    const dlg::RichEditCtrl rich(dialog.Item(kRich));
    EXPECT_EQ(rich.GetEventMask(), 0u);
    // With the mask at 0, typing and a program write both go unreported, unlike in the other
    // edits, which need no mask.
    QTest::keyClicks(textEdit(kRich), "12");
    rich.SetWindowText("34");
    EXPECT_EQ(changes(kRich), 0);

    rich.SetEventMask(rich.GetEventMask() | dlg::ENM_CHANGE);
    EXPECT_EQ(rich.GetEventMask(), dlg::ENM_CHANGE);
    QTest::keyClicks(textEdit(kRich), "5");
    EXPECT_EQ(changes(kRich), 1);
    rich.SetWindowText("6");
    EXPECT_EQ(changes(kRich), 2);
    rich.SetEventMask(0);
    rich.SetWindowText("7");
    EXPECT_EQ(changes(kRich), 2);
}

TEST_F(EditControlsTest, RichEditCopyAndPaste)
{
    const dlg::RichEditCtrl rich(dialog.Item(kRich));
    rich.SetEventMask(dlg::ENM_CHANGE);
    rich.SetWindowText("0123\r\n45");
    setClipboard("unchanged");
    rich.SetSel(0, 0);
    rich.Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "unchanged") << "nothing selected: nothing copied";

    // Offsets here count the line end as two: 0123 takes 0 to 3, the line end 4 and 5, and 45
    // takes 6 and 7, so 8 is the end of the text. In the Qt document the same selection runs from
    // 2 to 7.
    rich.SetSel(2, 8); // "23", the line end (two), "45"
    EXPECT_EQ(textEdit(kRich)->textCursor().selectedText(), QString("23") + QChar::ParagraphSeparator + "45");
    rich.Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "23\n45");

    rich.SetSel(-1, 0);
    EXPECT_FALSE(textEdit(kRich)->textCursor().hasSelection());
    textEdit(kRich)->moveCursor(QTextCursor::End);
    dialog.notifications.clear();
    rich.Paste();
    EXPECT_EQ(rich.GetWindowText(), "0123\r\n4523\r\n45");
    EXPECT_EQ(changes(kRich), 1);

    rich.SetWindowText("0123456789ABCDEF");
    textEdit(kRich)->moveCursor(QTextCursor::End);
    rich.Paste(); // 16 + 6 > 20: cut to four characters
    EXPECT_EQ(rich.GetWindowText(), "0123456789ABCDEF23\r\n");
}

TEST_F(EditControlsTest, ReadOnlyEditTakesNoTyping)
{
    wnd(kReadOnly).SetWindowText("FIXED");
    QPlainTextEdit *readOnly = textEdit(kReadOnly);
    readOnly->setFocus();
    QTest::keyClicks(readOnly, "x");
    setClipboard("y");
    readOnly->paste();
    EXPECT_EQ(readOnly->toPlainText(), "FIXED");
}

TEST_F(EditControlsTest, TabInAMultiLineEditMovesTheFocus)
{
    QPlainTextEdit *multi = textEdit(kMulti);
    multi->setFocus();
    // A QPlainTextEdit takes Tab as text by default, so the empty text shows that this edit hands
    // the key to focus movement instead.
    QTest::keyClick(multi, Qt::Key_Tab);
    EXPECT_EQ(multi->toPlainText(), "");
    EXPECT_NE(focused(), multi);
}

} // namespace
} // namespace testdialog
