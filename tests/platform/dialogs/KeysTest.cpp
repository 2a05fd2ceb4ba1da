// KeysTest.cpp: Enter, Escape, the close box, F1, Tab order and first focus.
#include <QCheckBox>
#include <QPushButton>

#include "platform/dialogs/WinApp.h"
#include "tests/platform/dialogs/DialogFixture.h"

namespace testdialog {
namespace {

using KeysTest = DialogFixture;

TEST_F(KeysTest, FirstFocusIsTheFirstEnabledVisibleTabStop)
{
    EXPECT_EQ(focused(), dialog.Item(kOk)) << "the hidden and the disabled tab stops before it are passed over";
}

// No Tab is pressed here. The test walks Qt's focus chain from the focused OK button and keeps the
// widgets that Tab would stop at, one full round until OK comes again.
TEST_F(KeysTest, TabFollowsTemplateOrderAndSkipsNonTabStops)
{
    const std::vector<int> expected{kCancel, kCheck, kNumber, kCombo, kRich, kInt, kUInt, kMulti, kReadOnly, kSingle,
                                    kAction, kPlainMulti, kOk};
    std::vector<int> seen;
    QWidget *widget = focused();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        widget = widget->nextInFocusChain();
        // The chain also runs through widgets that take no Tab, are disabled or are hidden. It is
        // a ring, so the search comes round to a usable widget as long as one exists.
        while (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled() || !widget->isVisible())
            widget = widget->nextInFocusChain();
        int id = 0;
        for (int candidate : expected) {
            if (dialog.Item(candidate) == widget)
                id = candidate;
        }
        seen.push_back(id);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(dialog.Item(kSpin)->focusPolicy(), Qt::NoFocus);
}

// One row for each focused control. The counts say how often the OK and cancel handlers must have
// run after a single Enter; both are 0 where the edit itself uses the key or ignores it.
struct EnterCase {
    int focusId;
    int okCount;
    int cancelCount;
    const char *textAfter; // text of the focused edit after Enter, or nullptr
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EnterCase; without it a case would be shown as raw bytes.
void PrintTo(const EnterCase &c, std::ostream *os) { *os << "focus on " << c.focusId; }

class EnterKeyTest : public KeysTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterKeyTest, GoesWhereThePlatformSendsIt)
{
    const EnterCase &c = GetParam();
    // Both texts are set to AB so that an added line break shows in one edit as AB with CR LF, and
    // an ignored Enter in the other as an unchanged AB.
    dialog.GetDlgItem(kMulti).SetWindowText("AB");
    dialog.GetDlgItem(kReadOnly).SetWindowText("AB");
    QWidget *target = dialog.Item(c.focusId);
    target->setFocus();
    if (auto *edit = textEdit(c.focusId))
        edit->moveCursor(QTextCursor::End);
    QTest::keyClick(target, Qt::Key_Return);
    EXPECT_EQ(dialog.okCount, c.okCount);
    EXPECT_EQ(dialog.cancelCount, c.cancelCount);
    if (c.textAfter != nullptr) {
        EXPECT_EQ(dialog.GetDlgItem(c.focusId).GetWindowText(), c.textAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Focus, EnterKeyTest,
                         ::testing::Values(EnterCase{kInt, 1, 0, nullptr},      // single-line edit: OK
                                           EnterCase{kSingle, 1, 0, nullptr},   // want return changes nothing there
                                           EnterCase{kCheck, 1, 0, nullptr},    // check box: OK
                                           EnterCase{kCombo, 1, 0, nullptr},    // closed list: OK
                                           EnterCase{kMulti, 0, 0, "AB\r\n"},   // want return: a line break
                                           EnterCase{kReadOnly, 0, 0, "AB"},    // read-only: nothing
                                           EnterCase{kPlainMulti, 1, 0, ""},    // no want return: OK
                                           EnterCase{kCancel, 0, 1, nullptr},   // a focused button presses itself
                                           EnterCase{kOk, 1, 0, nullptr}));

TEST_F(KeysTest, EnterOnAFocusedButtonRaisesItsClick)
{
    dialog.Item(kAction)->setFocus();
    // Key_Enter is the key on the number pad. Most tests here send Key_Return, and both must press
    // a focused button.
    QTest::keyClick(dialog.Item(kAction), Qt::Key_Enter);
    EXPECT_TRUE(dialog.Notified(kAction, dlg::Notification::BN_CLICKED));
    EXPECT_EQ(dialog.okCount, 0);
}

TEST_F(KeysTest, EnterRunsOkWhichEndsTheDialogOnlyWhenEveryFieldPasses)
{
    // An empty number fails the exchange inside OK. The handler still counts a run, but the dialog
    // stays open with the focus on the failing field; after 3 is written the same key ends it.
    dialog.GetDlgItem(kNumber).SetWindowText("");
    QTest::keyClick(lineEdit(kInt), Qt::Key_Return);
    EXPECT_EQ(dialog.okCount, 1);
    EXPECT_FALSE(dialog.HasEnded());
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(focused(), dialog.Item(kNumber));

    dialog.GetDlgItem(kNumber).SetWindowText("3");
    QTest::keyClick(lineEdit(kInt), Qt::Key_Return);
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.ModalResult(), dlg::IDOK);
}

TEST_F(KeysTest, EscapeCancelsWithoutAnExchange)
{
    // This text would fail an exchange and prompt, so the empty list of messages shows that
    // cancelling did not validate the fields.
    dialog.GetDlgItem(kNumber).SetWindowText("");
    QTest::keyClick(lineEdit(kInt), Qt::Key_Escape);
    EXPECT_EQ(dialog.cancelCount, 1);
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.ModalResult(), dlg::IDCANCEL);
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(KeysTest, EscapeInAMultiLineEditCancelsToo)
{
    textEdit(kMulti)->setFocus();
    QTest::keyClick(textEdit(kMulti), Qt::Key_Escape);
    EXPECT_EQ(dialog.cancelCount, 1);
}

TEST_F(KeysTest, CloseBoxCancelsAndTheWindowStaysUntilDestroyed)
{
    dialog.Window()->close();
    EXPECT_EQ(dialog.cancelCount, 1);
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_TRUE(dialog.Window()->isVisible()) << "a dialog shown with Create stays until DestroyWindow";
    dialog.DestroyWindow();
    EXPECT_EQ(dialog.Window(), nullptr);
}

class HelpCountingApp : public dlg::WinApp {
public:
    dlg::BOOL InitInstance() override { return dlg::FALSE; }
    void OnHelp() override { ++helps; }
    int helps = 0;
};

TEST_F(KeysTest, F1RunsTheApplicationsHelp)
{
    // Constructing the object is enough to make it the current application. It lives on the stack,
    // so it is gone before a later test looks for one.
    HelpCountingApp app;
    ASSERT_EQ(dlg::WinApp::Current(), &app);
    QTest::keyClick(lineEdit(kInt), Qt::Key_F1);
    QTest::keyClick(textEdit(kMulti), Qt::Key_F1);
    EXPECT_EQ(app.helps, 2);
    EXPECT_EQ(dialog.okCount + dialog.cancelCount, 0);
}

TEST(KeysWithoutApplication, F1WithoutAnApplicationObjectDoesNothing)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // The test means something only while no application object exists, so one left over from
    // another test stops it here.
    ASSERT_EQ(dlg::WinApp::Current(), nullptr);
    QTest::keyClick(dialog.Window(), Qt::Key_F1);
    EXPECT_EQ(dialog.okCount + dialog.cancelCount, 0);
}

TEST_F(KeysTest, DisabledDefaultButtonTakesNoEnter)
{
    // The key goes to the edit and not to the button, so the dialog has to find out that OK is
    // disabled before it runs the handler.
    dialog.GetDlgItem(kOk).EnableWindow(false);
    QTest::keyClick(lineEdit(kInt), Qt::Key_Return);
    EXPECT_EQ(dialog.okCount, 0);
}

} // namespace
} // namespace testdialog
