// UpDownTest.cpp: the up-down control: placement beside its buddy, range,
// steps by click and by the arrow keys, the buddy's plain decimal text.
#include "platform/dialogs/DialogUnits.h"
#include "platform/dialogs/Wnd.h"
#include "tests/platform/dialogs/DialogFixture.h"

namespace testdialog {
namespace {

// Steps the up-down control with simulated clicks and keys and reads the result from the text of
// its buddy, the edit kNumber. SetUp binds `spin` after the base fixture's own SetUp, since it
// needs the dialog's widget. The tests set a range first, then put a text or position in place,
// step, and compare.
class UpDownTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        spin = dlg::SpinButtonCtrl(dialog.Item(kSpin));
    }
    // The point lies 2 pixels below the top edge, in the half that steps up; clickDown uses the
    // same distance from the bottom edge.
    void clickUp() { QTest::mouseClick(dialog.Item(kSpin), Qt::LeftButton, {}, QPoint(3, 2)); }
    void clickDown()
    {
        QWidget *w = dialog.Item(kSpin);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, w->height() - 2));
    }
    std::string buddyText() const { return dialog.GetDlgItem(kNumber).GetWindowText(); }

    dlg::SpinButtonCtrl spin;
};

TEST_F(UpDownTest, SitsAtTheBuddysLeftEdgeAndNarrowsIt)
{
    const dlg::DialogUnits units = dlg::DialogUnits::Of(dialog.Window()->font());
    // The buddy's template rectangle is shared out: the up-down takes 8 units at the left and the
    // edit keeps the remaining 32, so the right edge stays where it was. The up-down's own
    // template x of 20 plays no part.
    const QRect buddyTemplate = units.ToPixels(30, 34, 40, 14);
    const int spinWidth = units.ToPixelsX(8);
    EXPECT_EQ(dialog.Item(kSpin)->geometry(),
              QRect(buddyTemplate.x(), buddyTemplate.y(), spinWidth, buddyTemplate.height()));
    EXPECT_EQ(dialog.Item(kNumber)->geometry(), QRect(buddyTemplate.x() + spinWidth, buddyTemplate.y(),
                                                      buddyTemplate.width() - spinWidth, buddyTemplate.height()));
}

TEST_F(UpDownTest, StepsWithinTheRangeFromTheBuddysText)
{
    spin.SetRange32(1, 10);
    dialog.GetDlgItem(kNumber).SetWindowText("5");
    clickUp();
    EXPECT_EQ(buddyText(), "6");
    clickDown();
    clickDown();
    EXPECT_EQ(buddyText(), "4");
    EXPECT_EQ(spin.GetPos32(), 4);

    dialog.GetDlgItem(kNumber).SetWindowText("10");
    clickUp();
    EXPECT_EQ(buddyText(), "10") << "no wrap at the upper end";
    dialog.GetDlgItem(kNumber).SetWindowText("1");
    clickDown();
    EXPECT_EQ(buddyText(), "1");
    dialog.GetDlgItem(kNumber).SetWindowText("2000");
    clickUp();
    EXPECT_EQ(buddyText(), "10") << "a text beyond the range is clamped";
}

TEST_F(UpDownTest, TextThatDoesNotParseStepsFromTheLastPosition)
{
    spin.SetRange32(1, 100);
    spin.SetPos32(40);
    EXPECT_EQ(buddyText(), "40");
    // None of these is a whole decimal number, so the step starts from the stored position: 40
    // becomes 41. Setting 40 again at the end keeps the next text from starting at 41.
    for (const char *text : {"abc", "", "2.5", "4 4"}) {
        dialog.GetDlgItem(kNumber).SetWindowText(text);
        clickUp();
        EXPECT_EQ(buddyText(), "41") << '"' << text << '"';
        spin.SetPos32(40);
    }
}

TEST_F(UpDownTest, WritesPlainDecimalWithoutGrouping)
{
    spin.SetRange32(1, 1000000);
    spin.SetPos32(999999);
    clickUp();
    EXPECT_EQ(buddyText(), "1000000");
    spin.SetPos32(5000000);
    EXPECT_EQ(buddyText(), "1000000") << "a position is clamped to the range";
}

TEST_F(UpDownTest, ArrowKeysInTheBuddyStepIt)
{
    spin.SetRange32(1, 1000000);
    dialog.GetDlgItem(kNumber).SetWindowText("7");
    QLineEdit *buddy = lineEdit(kNumber);
    buddy->setFocus();
    QTest::keyClick(buddy, Qt::Key_Up);
    QTest::keyClick(buddy, Qt::Key_Up);
    EXPECT_EQ(buddyText(), "9");
    QTest::keyClick(buddy, Qt::Key_Down);
    EXPECT_EQ(buddyText(), "8");

    // The key still goes to the enabled edit, but the state of the up-down decides whether it
    // steps.
    dialog.GetDlgItem(kSpin).EnableWindow(false);
    QTest::keyClick(buddy, Qt::Key_Up);
    EXPECT_EQ(buddyText(), "8") << "a disabled up-down does not step";
}

TEST_F(UpDownTest, InvertedRangeStepsUpTowardsTheUpperValue)
{
    // With 10 as the lower and 1 as the upper value, a step up moves towards 1, so 5 becomes 4.
    spin.SetRange32(10, 1);
    dialog.GetDlgItem(kNumber).SetWindowText("5");
    clickUp();
    EXPECT_EQ(buddyText(), "4");
}

TEST_F(UpDownTest, RaisesNothingButTheBuddysChange)
{
    spin.SetRange32(1, 10);
    dialog.GetDlgItem(kNumber).SetWindowText("5");
    // The log is emptied after the text has been set, so only what the click raises is compared.
    // Equality with a list of one also rules out a second EN_CHANGE for the same step.
    dialog.notifications.clear();
    clickUp();
    EXPECT_EQ(dialog.notifications,
              (std::vector<std::pair<int, dlg::Notification>>{{kNumber, dlg::Notification::EN_CHANGE}}));
}

} // namespace
} // namespace testdialog
