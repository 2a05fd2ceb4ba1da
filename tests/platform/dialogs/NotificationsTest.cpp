// NotificationsTest.cpp: what reaches the event map: notifications outside
// a data exchange, none during one (prompt included), the drop-down list's
// close-up.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "platform/dialogs/Wnd.h"
#include "tests/platform/dialogs/DialogFixture.h"

namespace testdialog {
namespace {

using dlg::Notification;

using NotificationsTest = DialogFixture;

TEST_F(NotificationsTest, ClicksAndWritesOutsideAnExchangeAreRaised)
{
    QTest::mouseClick(dialog.ItemAs<QCheckBox>(kCheck), Qt::LeftButton);
    QTest::mouseClick(dialog.ItemAs<QPushButton>(kAction), Qt::LeftButton);
    dialog.GetDlgItem(kInt).SetWindowText("7");
    EXPECT_EQ(dialog.notifications, (std::vector<std::pair<int, Notification>>{
                                        {kCheck, Notification::BN_CLICKED},
                                        {kAction, Notification::BN_CLICKED},
                                        {kInt, Notification::EN_CHANGE},
                                    }));
}

TEST_F(NotificationsTest, AnExchangesOwnWritesRaiseNothing)
{
    dialog.m_int = 77;
    dialog.m_multi = "NEW";
    dialog.m_check = dlg::TRUE;
    // Without the mask the rich edit would be silent anyway, and the test would not show that the
    // exchange is what silences it.
    dialog.m_richCtrl.SetEventMask(dlg::ENM_CHANGE);
    dialog.m_rich = "R";
    EXPECT_FALSE(dialog.IsExchanging());
    dialog.UpdateData(dlg::FALSE);
    // The controls did take the new values, so the empty list below means suppressed notifications
    // and not missing writes.
    EXPECT_EQ(lineEdit(kInt)->text(), "77");
    EXPECT_EQ(textEdit(kRich)->toPlainText(), "R");
    EXPECT_TRUE(dialog.notifications.empty());
    EXPECT_FALSE(dialog.IsExchanging()) << "the note ends with the exchange";
}

TEST_F(NotificationsTest, NothingIsRaisedWhileAFailingFieldsPromptIsOpen)
{
    bool exchangingDuringPrompt = false;
    // The callback runs inside UpdateData, while the prompt is open, so the dialog still counts as
    // exchanging and the key and the click must go unrecorded.
    prompts.OnOpen([&](QWidget *) {
        exchangingDuringPrompt = dialog.IsExchanging();
        QTest::keyClicks(lineEdit(kInt), "5");
        QTest::mouseClick(dialog.ItemAs<QCheckBox>(kCheck), Qt::LeftButton);
    });
    dialog.GetDlgItem(kNumber).SetWindowText("");
    // Emptying the field raised a change of its own, which must not be mistaken for one raised
    // during the exchange.
    dialog.notifications.clear();
    EXPECT_EQ(dialog.UpdateData(dlg::TRUE), dlg::FALSE);
    EXPECT_TRUE(exchangingDuringPrompt);
    EXPECT_TRUE(dialog.notifications.empty());
    EXPECT_FALSE(dialog.IsExchanging());

    // Afterwards the same actions are raised again.
    QTest::keyClicks(lineEdit(kInt), "6");
    EXPECT_TRUE(dialog.Notified(kInt, Notification::EN_CHANGE));
}

TEST_F(NotificationsTest, TheNoteBelongsToTheExchangingDialog)
{
    TestDialog other;
    ASSERT_TRUE(other.Create());
    other.notifications.clear();
    bool mainStillNoted = false;
    bool otherNotedInside = false;
    prompts.OnOpen([&](QWidget *) {
        // While this dialog's prompt is open, another dialog exchanges and
        // its controls still notify outside its own exchange.
        other.UpdateData(dlg::FALSE);
        // The other dialog's exchange is over by this line, so its write is raised although the
        // first dialog is still in the middle of its own. A single flag shared by both dialogs
        // would suppress it.
        other.GetDlgItem(kInt).SetWindowText("99");
        otherNotedInside = other.IsExchanging();
        // The end of the nested exchange must put back the earlier mark rather than clear it;
        // otherwise the rest of this prompt would run with notifications on.
        mainStillNoted = dialog.IsExchanging();
    });
    dialog.GetDlgItem(kNumber).SetWindowText("x");
    dialog.UpdateData(dlg::TRUE);
    EXPECT_TRUE(mainStillNoted) << "the previous note comes back after the nested exchange";
    EXPECT_FALSE(otherNotedInside);
    EXPECT_TRUE(other.Notified(kInt, Notification::EN_CHANGE));
}

// The fixture fills the drop-down list, selects alpha and then records the text selected at each
// close-up. A close-up raised before the selection is updated would record the old entry, so the
// vector checks both the number of close-ups and their timing.
class ComboCloseUpTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        combo = dlg::ComboBoxCtrl(dialog.Item(kCombo));
        for (const char *name : {"Charlie", "alpha", "Bravo"})
            combo.AddString(name);
        combo.SelectString("alpha");
        dialog.notifications.clear();
        // What the console's close-up handler does: read the selection.
        dialog.onNotify = [this](int id, Notification code) {
            if (id == kCombo && code == Notification::CBN_CLOSEUP)
                seenAtCloseUp.push_back(combo.GetLBText(combo.GetCurSel()));
        };
    }
    QComboBox *box() const { return dialog.ItemAs<QComboBox>(kCombo); }
    QWidget *popup() const { return box()->view()->window(); }

    dlg::ComboBoxCtrl combo;
    std::vector<std::string> seenAtCloseUp;
};

TEST_F(ComboCloseUpTest, EntriesAreSortedCaseBlind)
{
    // With upper case sorted before lower case, alpha would come last. AddString returns the place
    // of the new entry: bz follows Bravo at 1, so it gets 2 and Charlie moves to 3.
    EXPECT_EQ(combo.GetLBText(0), "alpha");
    EXPECT_EQ(combo.GetLBText(1), "Bravo");
    EXPECT_EQ(combo.GetLBText(2), "Charlie");
    EXPECT_EQ(combo.AddString("bz"), 2);
    EXPECT_EQ(combo.GetLBText(3), "Charlie");
}

TEST_F(ComboCloseUpTest, ProgramOpenAndCloseRaisesOneCloseUp)
{
    combo.ShowDropDown(true);
    EXPECT_TRUE(box()->view()->isVisible());
    EXPECT_TRUE(dialog.notifications.empty());
    combo.ShowDropDown(false);
    EXPECT_EQ(seenAtCloseUp, std::vector<std::string>{"alpha"});
    combo.ShowDropDown(false);
    EXPECT_EQ(seenAtCloseUp.size(), 1u) << "closing a closed list raises nothing";
}

TEST_F(ComboCloseUpTest, EscapeClosesWithoutChoosing)
{
    combo.ShowDropDown(true);
    // Down moves the highlight to Bravo but does not choose it, so Escape leaves alpha selected.
    QTest::keyClick(box()->view(), Qt::Key_Down);
    QTest::keyClick(box()->view(), Qt::Key_Escape);
    EXPECT_FALSE(box()->view()->isVisible());
    EXPECT_EQ(seenAtCloseUp, std::vector<std::string>{"alpha"});
}

TEST_F(ComboCloseUpTest, ClickOutsideCloses)
{
    combo.ShowDropDown(true);
    // The point is relative to the list's own window, so negative coordinates lie outside it,
    // above and to the left.
    QTest::mouseClick(popup(), Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_FALSE(box()->view()->isVisible());
    EXPECT_EQ(seenAtCloseUp, std::vector<std::string>{"alpha"});
}

TEST_F(ComboCloseUpTest, AChoiceIsSeenByTheCloseUp)
{
    combo.ShowDropDown(true);
    QTest::keyClick(box()->view(), Qt::Key_Down);
    QTest::keyClick(box()->view(), Qt::Key_Return);
    EXPECT_FALSE(box()->view()->isVisible());
    EXPECT_EQ(seenAtCloseUp, std::vector<std::string>{"Bravo"});

    combo.ShowDropDown(true);
    QAbstractItemView *view = box()->view();
    // visualRect gives viewport coordinates, so the click is sent to the viewport and not to the
    // view. Row 2 is Charlie in sorted order.
    const QPoint third = view->visualRect(view->model()->index(2, 0)).center();
    QTest::qWait(QApplication::doubleClickInterval() + 50); // Qt ignores a release right after opening
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, third);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(seenAtCloseUp, (std::vector<std::string>{"Bravo", "Charlie"}));
    // Lets queued events run, so a second close-up posted for the same closing would show in the
    // count.
    QApplication::processEvents();
    EXPECT_EQ(seenAtCloseUp.size(), 2u) << "one close-up per closing";
}

TEST_F(ComboCloseUpTest, ArrowKeysAndWheelOnTheClosedListRaiseNothing)
{
    box()->setFocus();
    QTest::keyClick(box(), Qt::Key_Down);
    EXPECT_EQ(combo.GetLBText(combo.GetCurSel()), "Bravo");
    QTest::keyClick(box(), Qt::Key_Down);
    EXPECT_EQ(combo.GetLBText(combo.GetCurSel()), "Charlie");
    // Up goes back to Bravo, which leaves room for the wheel: a delta of -120 is one notch down
    // and brings Charlie back. Starting from the last entry, the wheel could change nothing.
    QTest::keyClick(box(), Qt::Key_Up);
    QWheelEvent wheel(QPointF(5, 5), box()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box(), &wheel);
    EXPECT_EQ(combo.GetLBText(combo.GetCurSel()), "Charlie");
    QApplication::processEvents();
    EXPECT_TRUE(dialog.notifications.empty());
}

} // namespace
} // namespace testdialog
