// InputPumpTest.cpp: the one-event pump: held input, one event per call, a
// click taking two calls, other windows and non-input events passing.
#include <QComboBox>
#include <QAbstractItemView>
#include <QPushButton>
#include <QTimer>

#include "platform/dialogs/InputPump.h"
#include "tests/platform/dialogs/DialogFixture.h"

namespace testdialog {
namespace {

using dlg::HeldInputEvents;
using dlg::PumpOneInputEvent;

using InputPumpTest = DialogFixture;

TEST_F(InputPumpTest, AClickIsDeliveredAfterExactlyTwoPumps)
{
    // The hold lasts as long as this object: from here, clicks and keys for the dialog are queued
    // instead of delivered, and the end of its scope ends the hold.
    const dlg::InputHold hold(dialog);
    QTest::mouseClick(dialog.ItemAs<QPushButton>(kAction), Qt::LeftButton);
    EXPECT_EQ(HeldInputEvents(), 2u);
    EXPECT_TRUE(dialog.notifications.empty());

    EXPECT_TRUE(PumpOneInputEvent()); // the press
    EXPECT_TRUE(dialog.notifications.empty());
    EXPECT_EQ(HeldInputEvents(), 1u);
    EXPECT_TRUE(PumpOneInputEvent()); // the release: the click
    EXPECT_TRUE(dialog.Notified(kAction, dlg::Notification::BN_CLICKED));
    EXPECT_FALSE(PumpOneInputEvent());
}

TEST_F(InputPumpTest, KeysArriveOneEventPerPumpInOrder)
{
    const dlg::InputHold hold(dialog);
    QTest::keyClicks(lineEdit(kInt), "12");
    EXPECT_EQ(HeldInputEvents(), 4u); // two presses, two releases
    EXPECT_EQ(lineEdit(kInt)->text(), "1");
    // A press inserts its digit and a release inserts nothing: the first call turns 1 into 11, the
    // second delivers the release of 1, and the third delivers the press of 2, giving 112.
    PumpOneInputEvent();
    EXPECT_EQ(lineEdit(kInt)->text(), "11");
    PumpOneInputEvent();
    PumpOneInputEvent();
    EXPECT_EQ(lineEdit(kInt)->text(), "112");
    PumpOneInputEvent();
    EXPECT_EQ(HeldInputEvents(), 0u);
}

TEST_F(InputPumpTest, EnterHeldThenDeliveredPressesTheDefaultButton)
{
    const dlg::InputHold hold(dialog);
    QTest::keyClick(lineEdit(kInt), Qt::Key_Return);
    EXPECT_EQ(dialog.okCount, 0);
    // Return queued a press and a release. The press alone runs OK; the release is still held when
    // the test ends.
    PumpOneInputEvent();
    EXPECT_EQ(dialog.okCount, 1) << "the press propagates to the dialog as usual";
}

TEST_F(InputPumpTest, NonInputEventsAndOtherWindowsPass)
{
    const dlg::InputHold hold(dialog);
    QTest::mouseClick(dialog.ItemAs<QPushButton>(kAction), Qt::LeftButton);
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });

    QPushButton other("Other window");
    other.show();
    int otherClicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++otherClicks; });
    // This window has nothing to do with the held dialog, so its click lands at once.
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(otherClicks, 1);

    QTest::mouseMove(dialog.Item(kAction), QPoint(4, 4));
    EXPECT_EQ(HeldInputEvents(), 2u) << "mouse moves are not held";

    EXPECT_TRUE(PumpOneInputEvent());
    EXPECT_TRUE(timerRan) << "pending events run before the input event";
}

TEST_F(InputPumpTest, APromptOpenedFromADeliveredEventIsNotHeld)
{
    const dlg::InputHold hold(dialog);
    // The prompt's "open" time: a click on another window there goes through.
    QPushButton promptButton("OK");
    promptButton.show();
    int promptClicks = 0;
    QObject::connect(&promptButton, &QPushButton::clicked, [&] { ++promptClicks; });
    // This callback runs inside PumpOneInputEvent, while the prompt is open and the hold is still
    // in force. If the click were held as well, a user could not answer a prompt before the pump
    // returned.
    prompts.OnOpen([&](QWidget *) { QTest::mouseClick(&promptButton, Qt::LeftButton); });

    dialog.GetDlgItem(kNumber).SetWindowText("");
    QTest::keyClick(lineEdit(kInt), Qt::Key_Return); // held
    PumpOneInputEvent();                              // OK: the exchange fails and prompts
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(promptClicks, 1);
}

// An open combo list is a window of its own, yet it must be held along with the dialog it belongs
// to. Comparing top-level windows alone would let the Escape through and close the list early.
TEST_F(InputPumpTest, PopupOfTheHeldDialogIsHeld)
{
    auto *combo = dialog.ItemAs<QComboBox>(kCombo);
    combo->addItem("a");
    combo->addItem("b");
    combo->showPopup();
    const dlg::InputHold hold(dialog);
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    EXPECT_TRUE(combo->view()->isVisible());
    EXPECT_EQ(HeldInputEvents(), 2u);
    PumpOneInputEvent();
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_TRUE(dialog.Notified(kCombo, dlg::Notification::CBN_CLOSEUP));
}

TEST_F(InputPumpTest, EndingTheHoldDropsWhatIsStillHeld)
{
    {
        // The inner block bounds the hold: its end drops the press and the release undelivered, so
        // the later click starts from an empty queue.
        const dlg::InputHold hold(dialog);
        QTest::mouseClick(dialog.ItemAs<QPushButton>(kAction), Qt::LeftButton);
        EXPECT_EQ(HeldInputEvents(), 2u);
    }
    EXPECT_EQ(HeldInputEvents(), 0u);
    EXPECT_FALSE(PumpOneInputEvent());
    EXPECT_TRUE(dialog.notifications.empty());

    QTest::mouseClick(dialog.ItemAs<QPushButton>(kAction), Qt::LeftButton);
    EXPECT_TRUE(dialog.Notified(kAction, dlg::Notification::BN_CLICKED)) << "input flows again";
}

TEST_F(InputPumpTest, EventsForAWidgetDestroyedMeanwhileAreSkipped)
{
    // The button is a child of the dialog's window, so its keys are held too: two key events and
    // two mouse events wait in the queue.
    auto *extra = new QPushButton("Extra", dialog.Window());
    extra->show();
    const dlg::InputHold hold(dialog);
    QTest::keyClick(extra, Qt::Key_5);
    QTest::mouseClick(dialog.ItemAs<QPushButton>(kAction), Qt::LeftButton);
    // The queue still has two events for a widget that no longer exists. The pump must pass over
    // them and still deliver one event, since returning after a dropped one would use up a call
    // for nothing.
    delete extra;
    EXPECT_TRUE(PumpOneInputEvent()); // the two key events are dropped, the press goes
    EXPECT_EQ(HeldInputEvents(), 1u);
}

} // namespace
} // namespace testdialog
