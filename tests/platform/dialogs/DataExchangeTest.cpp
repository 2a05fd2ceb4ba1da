// DataExchangeTest.cpp: UpdateData with the DDX_/DDV_ routines on the test
// dialog: order, the first failure ending the exchange, prompts and their
// bounds, focus and selection on failure, values stored before their check.
#include <QComboBox>
#include <QCheckBox>

#include "platform/dialogs/Wnd.h"
#include "tests/platform/dialogs/DialogFixture.h"

namespace testdialog {
namespace {

using dlg::FALSE;
using dlg::TRUE;

// UpdateData(FALSE) copies the members into the controls and UpdateData(TRUE) reads them back, so
// these tests set one side, run the exchange and look at the other.
class DataExchangeTest : public DialogFixture {
protected:
    // Writes as the program does, with CR LF line ends, and is not held to the limits that apply
    // to typing.
    void setText(int id, const char *text) { dialog.GetDlgItem(id).SetWindowText(text); }
};

TEST_F(DataExchangeTest, IntoTheControlsWritesEveryMember)
{
    dialog.m_check = TRUE;
    dialog.m_number = 2.5;
    // The member's CR LF becomes a single line feed in Qt's document, as the check on kRich shows.
    dialog.m_rich = "AB\r\nCD";
    dialog.m_int = 42;
    // Above 2147483647, the largest signed 32-bit value, so a conversion through a signed integer
    // would show a negative number.
    dialog.m_uint = 4000000000u;
    dialog.m_multi = "X";
    dialog.m_single = "ZZ";
    EXPECT_EQ(dialog.UpdateData(FALSE), TRUE);
    EXPECT_TRUE(dialog.ItemAs<QCheckBox>(kCheck)->isChecked());
    EXPECT_EQ(lineEdit(kNumber)->text(), "2.5");
    EXPECT_EQ(textEdit(kRich)->toPlainText(), "AB\nCD");
    EXPECT_EQ(lineEdit(kInt)->text(), "42");
    EXPECT_EQ(lineEdit(kUInt)->text(), "4000000000");
    EXPECT_EQ(textEdit(kMulti)->toPlainText(), "X");
    EXPECT_EQ(lineEdit(kSingle)->text(), "ZZ");
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(DataExchangeTest, IntoTheControlsNeverPromptsForOutOfRangeValues)
{
    // Each value breaks its field's rule: 0 is below 1, 257 is above 256, and "TOO LONG" has 8
    // characters where 2 are allowed. In this direction the checks must let them all pass.
    dialog.m_number = 0;
    dialog.m_int = 257;
    dialog.m_uint = 0;
    dialog.m_single = "TOO LONG";
    EXPECT_EQ(dialog.UpdateData(FALSE), TRUE);
    EXPECT_EQ(lineEdit(kNumber)->text(), "0");
    EXPECT_EQ(lineEdit(kInt)->text(), "257");
    // The limit of two characters applies to typing, so the program's write keeps all eight.
    EXPECT_EQ(lineEdit(kSingle)->text(), "TOO LONG");
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(DataExchangeTest, FromTheControlsReadsEveryField)
{
    dialog.ItemAs<QCheckBox>(kCheck)->setChecked(true);
    // Blanks around a number are ignored when it is read.
    setText(kNumber, " 7 ");
    setText(kRich, "12\r\n34");
    // 256, like 5000 in the next field, is the upper bound itself, and bounds are inclusive.
    setText(kInt, "256");
    setText(kUInt, "5000");
    setText(kMulti, "ab\r\ncd");
    setText(kSingle, "q");
    EXPECT_EQ(dialog.UpdateData(TRUE), TRUE);
    EXPECT_EQ(dialog.m_check, TRUE);
    EXPECT_EQ(dialog.m_number, 7.0);
    EXPECT_EQ(dialog.m_rich, "12\r\n34");
    EXPECT_EQ(dialog.m_int, 256);
    EXPECT_EQ(dialog.m_uint, 5000u);
    // This field and kSingle turn letters into upper case, so the members differ from the texts
    // written above.
    EXPECT_EQ(dialog.m_multi, "AB\r\nCD");
    EXPECT_EQ(dialog.m_single, "Q");
}

TEST_F(DataExchangeTest, FirstFailingFieldEndsTheExchange)
{
    // Fills every control from the members first, so the empty number is the only field that can
    // fail.
    dialog.UpdateData(FALSE);
    setText(kNumber, "");    // fails: field 4
    setText(kRich, "NEW");   // after it: not taken
    setText(kInt, "9");
    setText(kMulti, "LATER");
    dialog.ItemAs<QCheckBox>(kCheck)->setChecked(true); // before it: taken
    // A value that is in no control, so the check below can tell an untouched member from one
    // reset to zero.
    dialog.m_number = 3;

    EXPECT_EQ(dialog.UpdateData(TRUE), FALSE);
    // A single prompt shows that no later field was tried after the first failure.
    ASSERT_EQ(prompts.Texts(), std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(prompts.Messages()[0].caption, dlg::ApplicationName());
    EXPECT_EQ(dialog.m_check, TRUE);
    EXPECT_EQ(dialog.m_number, 3.0) << "a text that does not parse leaves the member alone";
    EXPECT_EQ(dialog.m_rich, "");
    EXPECT_EQ(dialog.m_int, 1);
    EXPECT_EQ(dialog.m_multi, "");

    // Once the field holds a number again, the rest is taken.
    setText(kNumber, "5");
    // Drops the first run's prompt, so the list below speaks for the second run alone.
    prompts.Clear();
    EXPECT_EQ(dialog.UpdateData(TRUE), TRUE);
    EXPECT_TRUE(prompts.Messages().empty());
    // The failed exchange left the texts in the controls, so the second run finds "NEW", "9" and
    // "LATER" still there.
    EXPECT_EQ(dialog.m_rich, "NEW");
    EXPECT_EQ(dialog.m_int, 9);
    EXPECT_EQ(dialog.m_multi, "LATER");
}

// A text that must fail in the given control, with the exact prompt it must raise.
struct FailureCase {
    int id;
    const char *text;
    const char *prompt;
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.id << " \"" << c.text << '"'; }

class FieldFailureTest : public DataExchangeTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FieldFailureTest, PromptsThenFocusesAndSelectsTheField)
{
    const FailureCase &c = GetParam();
    // Puts valid values into all fields, so the one written below is the first and only failure.
    dialog.UpdateData(FALSE);
    // Moves the focus elsewhere, so finding it on the field afterwards proves that the failure put
    // it there.
    dialog.GetDlgItem(kOk).SetFocus();
    setText(c.id, c.text);
    EXPECT_EQ(dialog.UpdateData(TRUE), FALSE);
    ASSERT_EQ(prompts.Texts(), std::vector<std::string>{c.prompt});
    EXPECT_EQ(focused(), dialog.Item(c.id));
    // Null for the plain text control, which takes the other branch.
    if (auto *edit = lineEdit(c.id)) {
        EXPECT_EQ(edit->selectedText(), edit->text());
    } else {
        // Qt returns line breaks in a selection as paragraph separators, so this comparison holds
        // only for a one-line text, as in the kRich case.
        EXPECT_EQ(textEdit(c.id)->textCursor().selectedText(), textEdit(c.id)->toPlainText());
    }
}

// A text that is no value of the type gets the general prompt, a value outside the bounds the one
// naming them. So 99999999999, too large for 32 bits, is "not an integer", while 257 is out of
// range. 4294967296 is one more than an unsigned 32-bit integer holds, but 1e308 still fits a
// double.
INSTANTIATE_TEST_SUITE_P(
    Prompts, FieldFailureTest,
    ::testing::Values(FailureCase{kNumber, "abc", "Please enter a number."},
                      FailureCase{kNumber, "7x", "Please enter a number."},
                      FailureCase{kNumber, "nan", "Please enter a number."},
                      FailureCase{kNumber, "0", "Please enter a number between 1 and 1000000."},
                      FailureCase{kNumber, "2000000", "Please enter a number between 1 and 1000000."},
                      FailureCase{kNumber, "1e308", "Please enter a number between 1 and 1000000."},
                      FailureCase{kRich, "123456789012345678901", "Please enter no more than 20 characters."},
                      FailureCase{kInt, "", "Please enter an integer."},
                      FailureCase{kInt, "99999999999", "Please enter an integer."},
                      FailureCase{kInt, "0", "Please enter an integer between 1 and 256."},
                      FailureCase{kInt, "257", "Please enter an integer between 1 and 256."},
                      FailureCase{kInt, "-5", "Please enter an integer between 1 and 256."},
                      FailureCase{kUInt, "-1", "Please enter a positive integer."},
                      FailureCase{kUInt, "", "Please enter a positive integer."},
                      FailureCase{kUInt, "4294967296", "Please enter a positive integer."},
                      FailureCase{kUInt, "0", "Please enter an integer between 1 and 5000."},
                      FailureCase{kUInt, "5001", "Please enter an integer between 1 and 5000."},
                      FailureCase{kSingle, "ABC", "Please enter no more than 2 characters."}));

TEST_F(DataExchangeTest, RangeCheckStoresTheRejectedValue)
{
    dialog.UpdateData(FALSE);
    setText(kNumber, "2000000");
    EXPECT_EQ(dialog.UpdateData(TRUE), FALSE);
    EXPECT_EQ(dialog.m_number, 2000000.0);

    // The number has to be valid again, or the exchange would stop there and never reach the
    // integers.
    setText(kNumber, "5");
    setText(kInt, "257");
    setText(kUInt, "9");
    EXPECT_EQ(dialog.UpdateData(TRUE), FALSE);
    EXPECT_EQ(dialog.m_int, 257);
    EXPECT_EQ(dialog.m_uint, 100u) << "the field after the failing one keeps its value";

    setText(kInt, "5");
    // This field comes before kInt, so its 24 characters stop the exchange and the valid "5" is
    // not read: m_int keeps the rejected 257 of the previous run.
    setText(kRich, "123456789012345678901234");
    EXPECT_EQ(dialog.UpdateData(TRUE), FALSE);
    EXPECT_EQ(dialog.m_rich, "123456789012345678901234");
    EXPECT_EQ(dialog.m_int, 257) << "fields after the long text are not taken";
}

TEST_F(DataExchangeTest, LengthCheckCountsALineEndAsTwo)
{
    dialog.UpdateData(FALSE);
    // 9 + 2 + 9 = 20, just within the limit. Counted with Qt's single line feed it would be 19,
    // and the longer text below would come to 20 and pass.
    setText(kRich, "123456789\r\n123456789"); // 20 with CR LF
    EXPECT_EQ(dialog.UpdateData(TRUE), TRUE);
    setText(kRich, "123456789\r\n1234567890"); // 21
    EXPECT_EQ(dialog.UpdateData(TRUE), FALSE);
    // One prompt for both runs, so the text of exactly 20 raised none.
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"Please enter no more than 20 characters."});
}

TEST_F(DataExchangeTest, CheckBoxStatesAndOutOfRangeValue)
{
    // 2 stands for the third, partly checked state and has to survive the trip into the control
    // and back.
    dialog.m_check = 2;
    dialog.UpdateData(FALSE);
    EXPECT_EQ(dialog.ItemAs<QCheckBox>(kCheck)->checkState(), Qt::PartiallyChecked);
    dialog.UpdateData(TRUE);
    EXPECT_EQ(dialog.m_check, 2);

    dialog.m_check = 7;
    dialog.UpdateData(FALSE);
    // The member itself is corrected, although this exchange only writes to the controls.
    EXPECT_EQ(dialog.m_check, 0) << "a value outside 0..2 is reset to 0";
    EXPECT_EQ(dialog.ItemAs<QCheckBox>(kCheck)->checkState(), Qt::Unchecked);

    dialog.m_check = 1;
    dialog.UpdateData(FALSE);
    EXPECT_TRUE(dialog.ItemAs<QCheckBox>(kCheck)->isChecked());
}

TEST_F(DataExchangeTest, ComboStringSelectsTheFirstCaseBlindPrefixMatch)
{
    const dlg::ComboBoxCtrl combo(dialog.Item(kCombo));
    // Added out of order on purpose of the check below: the list sorts them without regard to
    // case, as Board, slot 0a, Slot 0b, Slot 1.
    for (const char *name : {"Slot 0b", "slot 0a", "Board", "Slot 1"})
        combo.AddString(name);
    ASSERT_EQ(combo.GetCount(), 4);

    dialog.m_combo = "SLOT";
    dialog.UpdateData(FALSE);
    // "Slot 0b" was added earlier, but the first match is taken in the order of the list, where
    // "slot 0a" comes first.
    EXPECT_EQ(combo.GetLBText(combo.GetCurSel()), "slot 0a");

    dialog.m_combo = "slot 1";
    dialog.UpdateData(FALSE);
    EXPECT_EQ(combo.GetLBText(combo.GetCurSel()), "Slot 1");

    // The member now differs from what is shown, and the read below replaces it with the selected
    // entry.
    dialog.m_combo = "nothing like it";
    dialog.UpdateData(FALSE);
    EXPECT_EQ(combo.GetLBText(combo.GetCurSel()), "Slot 1") << "no match: nothing visible changes";
    EXPECT_EQ(dialog.ItemAs<QComboBox>(kCombo)->currentText(), "Slot 1");

    dialog.UpdateData(TRUE);
    EXPECT_EQ(dialog.m_combo, "Slot 1") << "from the control: the selected entry's text";
}

TEST_F(DataExchangeTest, ComboStringOfAnEmptyListReadsEmpty)
{
    // With no entries nothing can match, so the text is never shown and reading back replaces it
    // with an empty string.
    dialog.m_combo = "No board found.";
    dialog.UpdateData(FALSE);
    EXPECT_EQ(dialog.ItemAs<QComboBox>(kCombo)->currentIndex(), -1);
    EXPECT_EQ(dialog.ItemAs<QComboBox>(kCombo)->currentText(), "");
    dialog.UpdateData(TRUE);
    EXPECT_EQ(dialog.m_combo, "");
}

// A dialog whose initialisation runs no exchange, to see what the first one does.
class FirstExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be set before Create, which runs the initialisation. The default one does an
        // exchange, which would bind the members before the tests look at them.
        dialog.initDialog = [] { return TRUE; };
        ASSERT_TRUE(dialog.Create());
    }
    TestDialog dialog;
};

TEST_F(FirstExchangeTest, BindsTheControlMembers)
{
    EXPECT_FALSE(dialog.m_richCtrl);
    EXPECT_FALSE(dialog.m_spin);
    dialog.UpdateData(FALSE);
    EXPECT_EQ(dialog.m_richCtrl.Widget(), dialog.Item(kRich));
    EXPECT_EQ(dialog.m_spin.Widget(), dialog.Item(kSpin));
}

TEST_F(FirstExchangeTest, SetsTheCharacterLimits)
{
    auto *single = dialog.ItemAs<QLineEdit>(kSingle);
    QTest::keyClicks(single, "abcd");
    // Typing gives capitals already, so the upper case does not depend on an exchange, unlike the
    // limit.
    EXPECT_EQ(single->text(), "ABCD") << "no limit before the first exchange";
    // Starts the second typing from an empty field, so the result depends on the new limit alone.
    single->clear();
    dialog.UpdateData(FALSE);
    QTest::keyClicks(single, "abcd");
    EXPECT_EQ(single->text(), "AB");
}

TEST_F(FirstExchangeTest, ARunAgainBindsTheNewWindow)
{
    dialog.UpdateData(FALSE);
    dialog.DestroyWindow();
    EXPECT_FALSE(dialog.m_richCtrl) << "a handle on a destroyed control reads as empty";
    ASSERT_TRUE(dialog.Create());
    dialog.UpdateData(FALSE);
    // The new window has new controls, so the exchange must bind the handle again and not keep its
    // first binding.
    EXPECT_EQ(dialog.m_richCtrl.Widget(), dialog.Item(kRich));
}

TEST_F(DataExchangeTest, ExchangeWithoutWindowDoesNothing)
{
    dialog.DestroyWindow();
    // Differs from the member's starting value, so any read or reset would show.
    dialog.m_int = 99;
    EXPECT_EQ(dialog.UpdateData(TRUE), FALSE);
    EXPECT_EQ(dialog.m_int, 99);
    EXPECT_TRUE(prompts.Messages().empty());
}

// A routine naming a control the template does not have ends the exchange
// with the framework's error, never a crash.
class MissingControlDialog : public TestDialog {
public:
    // Belongs to a valid control placed after the failing one. It stays 0 as long as the exchange
    // stops at the unknown id.
    int after = 0;

protected:
    void DoDataExchange(dlg::DataExchange &dx) override
    {
        dlg::DDX_Text(dx, 4242, m_multi);
        dlg::DDX_Text(dx, kInt, after);
    }
};

TEST(DataExchangeErrors, UnknownControlIsReportedAndEndsTheExchange)
{
    // Must exist before Create, because the initial exchange already raises the error.
    testsupport::MessageBoxRecorder prompts;
    MissingControlDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"Internal application error."}) << "OnInitDialog's exchange";
    prompts.Clear();
    // If the exchange went on past the error, the member would become 5.
    dialog.GetDlgItem(kInt).SetWindowText("5");
    EXPECT_EQ(dialog.UpdateData(TRUE), FALSE);
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"Internal application error."});
    EXPECT_EQ(dialog.after, 0);
}

} // namespace
} // namespace testdialog
