// ControlChangesTest.cpp: every way of changing a control (mouse, keyboard,
// an accessibility action, the framework's own write) raises the control's
// notification exactly once; a click anywhere in the template rectangle
// reaches the control, whatever the style draws.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <functional>

#include "platform/dialogs/ButtonControls.h"
#include "platform/dialogs/Wnd.h"
#include "tests/platform/dialogs/DialogFixture.h"

namespace testdialog {
namespace {

using dlg::Notification;
using Notifications = std::vector<std::pair<int, Notification>>;

// May return null when a widget has no accessible side, so the helpers below check it first. Qt
// owns the interface, so callers must not delete it.
QAccessibleInterface *Accessible(QWidget *widget) { return QAccessible::queryAccessibleInterface(widget); }

// Runs an action the way a screen reader or a test driver on the bus does:
// by one of the names the control offers.
void DoAction(QWidget *widget, const QString &name)
{
    QAccessibleInterface *accessible = Accessible(widget);
    // A fatal assertion leaves this helper only. The calling test runs on, so a null interface
    // also shows up later as a missing notification.
    ASSERT_NE(accessible, nullptr);
    QAccessibleActionInterface *actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr) << "no actions offered";
    // Checks the name first, so that an action the control does not offer fails here with the list
    // of offered names instead of later as an unexplained missing notification.
    ASSERT_TRUE(actions->actionNames().contains(name)) << "offered: " << actions->actionNames().join(", ").toStdString();
    actions->doAction(name);
}

void SetAccessibleValue(QWidget *widget, const QString &text)
{
    QAccessibleInterface *accessible = Accessible(widget);
    ASSERT_NE(accessible, nullptr);
    // Replaces the whole value in one call, so a text of several characters still has to count as
    // a single change.
    accessible->setText(QAccessible::Value, text);
}

void InsertAccessibleText(QWidget *widget, int offset, const QString &text)
{
    QAccessibleInterface *accessible = Accessible(widget);
    ASSERT_NE(accessible, nullptr);
    // Editing is a separate interface that an accessible object may lack, for instance when its
    // text can only be read, hence the second null check.
    QAccessibleEditableTextInterface *editable = accessible->editableTextInterface();
    ASSERT_NE(editable, nullptr) << "the text cannot be edited from the bus";
    editable->insertText(offset, text);
}

// A press from the bus is animated: the click comes with the release, a
// moment later.
void LetPendingClicksThrough() { QTest::qWait(250); }

// One row of the tables below. The id names the control expected to notify, which need not be the
// one acted on: the up-down rows act on kSpin and expect kNumber. The way only labels failures,
// through PrintTo.
struct ChangeCase {
    const char *way;
    int id;
    Notification code;
    std::function<void(TestDialog &)> change;
    friend void PrintTo(const ChangeCase &c, std::ostream *os) { *os << c.id << ": " << c.way; }
};

// Each row gets a fresh dialog from the fixture's SetUp, so no row sees the state another one
// left.
class ControlChange : public DialogFixture, public testing::WithParamInterface<ChangeCase> {};

TEST_P(ControlChange, RaisesItsNotificationOnce)
{
    // A rich edit stays silent about changes until its event mask asks for them, and the kRich row
    // depends on this. The handle is already bound, because the dialog's initialisation has run an
    // exchange.
    dialog.m_richCtrl.SetEventMask(dlg::ENM_CHANGE);
    dialog.notifications.clear();
    GetParam().change(dialog);
    // Waits in every case, not only for a press, so that a late second notification is also caught
    // by the comparison below.
    LetPendingClicksThrough();
    // Comparing the whole list fails on a missing notification, a duplicate, another code or a
    // notification from another control.
    EXPECT_EQ(dialog.notifications, (Notifications{{GetParam().id, GetParam().code}}));
}

QCheckBox *Box(TestDialog &d, int id) { return d.ItemAs<QCheckBox>(id); }

// Activates the window first, because Qt gives a widget the real keyboard focus only in the active
// window.
void Focus(TestDialog &d, int id)
{
    d.Window()->activateWindow();
    d.Item(id)->setFocus(Qt::OtherFocusReason);
}

// The last row writes through the control class with no exchange running, and that counts as a
// click. The same visible change made by UpdateData(FALSE) must stay silent, as
// TheExchangesOwnCheckWriteRaisesNothing checks.
INSTANTIATE_TEST_SUITE_P(
    CheckBoxes, ControlChange,
    testing::Values(
        ChangeCase{"mouse click", kCheck, Notification::BN_CLICKED,
                   [](TestDialog &d) { QTest::mouseClick(Box(d, kCheck), Qt::LeftButton); }},
        ChangeCase{"Space key", kCheck, Notification::BN_CLICKED,
                   [](TestDialog &d) {
                       Focus(d, kCheck);
                       QTest::keyClick(Box(d, kCheck), Qt::Key_Space);
                   }},
        ChangeCase{"accessible Toggle", kCheck, Notification::BN_CLICKED,
                   [](TestDialog &d) { DoAction(Box(d, kCheck), QAccessibleActionInterface::toggleAction()); }},
        ChangeCase{"accessible Toggle, no caption", kBareCheck, Notification::BN_CLICKED,
                   [](TestDialog &d) { DoAction(Box(d, kBareCheck), QAccessibleActionInterface::toggleAction()); }},
        ChangeCase{"the framework's check write outside an exchange", kCheck, Notification::BN_CLICKED,
                   [](TestDialog &d) { dynamic_cast<dlg::CheckBoxControl *>(Box(d, kCheck))->SetCheck(1); }}));

INSTANTIATE_TEST_SUITE_P(
    PushButtons, ControlChange,
    testing::Values(
        ChangeCase{"mouse click", kAction, Notification::BN_CLICKED,
                   [](TestDialog &d) { QTest::mouseClick(d.Item(kAction), Qt::LeftButton); }},
        ChangeCase{"Space key", kAction, Notification::BN_CLICKED,
                   [](TestDialog &d) {
                       Focus(d, kAction);
                       QTest::keyClick(d.Item(kAction), Qt::Key_Space);
                   }},
        ChangeCase{"accessible Press", kAction, Notification::BN_CLICKED,
                   [](TestDialog &d) { DoAction(d.Item(kAction), QAccessibleActionInterface::pressAction()); }}));

// Each row makes one edit, whatever its length: "42" set as a value is one EN_CHANGE, not two. The
// up-down rows expect the notification from the edit beside it, since that is where the text
// changes.
INSTANTIATE_TEST_SUITE_P(
    Edits, ControlChange,
    testing::Values(
        ChangeCase{"typing", kInt, Notification::EN_CHANGE,
                   [](TestDialog &d) {
                       Focus(d, kInt);
                       QTest::keyClick(d.Item(kInt), Qt::Key_7);
                   }},
        ChangeCase{"accessible value", kInt, Notification::EN_CHANGE,
                   [](TestDialog &d) { SetAccessibleValue(d.Item(kInt), "42"); }},
        ChangeCase{"accessible insertion", kInt, Notification::EN_CHANGE,
                   [](TestDialog &d) { InsertAccessibleText(d.Item(kInt), 0, "4"); }},
        ChangeCase{"program write", kInt, Notification::EN_CHANGE,
                   [](TestDialog &d) { d.GetDlgItem(kInt).SetWindowText("9"); }},
        ChangeCase{"accessible value, multi-line", kMulti, Notification::EN_CHANGE,
                   [](TestDialog &d) { SetAccessibleValue(d.Item(kMulti), "AB\nCD"); }},
        ChangeCase{"accessible insertion, multi-line", kMulti, Notification::EN_CHANGE,
                   [](TestDialog &d) { InsertAccessibleText(d.Item(kMulti), 0, "X"); }},
        ChangeCase{"accessible value, rich edit", kRich, Notification::EN_CHANGE,
                   [](TestDialog &d) { SetAccessibleValue(d.Item(kRich), "12\n34"); }},
        ChangeCase{"up-down click on the buddy", kNumber, Notification::EN_CHANGE,
                   [](TestDialog &d) {
                       QWidget *spin = d.Item(kSpin);
                       // The point is halfway across and 2 pixels from the top edge, so the click
                       // lands on the upper part of the up-down and not at its centre, where the
                       // two directions meet.
                       QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, 2));
                   }},
        ChangeCase{"up-down accessible Increase on the buddy", kNumber, Notification::EN_CHANGE,
                   [](TestDialog &d) { DoAction(d.Item(kSpin), QAccessibleActionInterface::increaseAction()); }},
        ChangeCase{"up-down accessible Decrease on the buddy", kNumber, Notification::EN_CHANGE,
                   [](TestDialog &d) {
                       // Gives the value room to go down, because a step that changes no text
                       // would raise nothing.
                       d.GetDlgItem(kNumber).SetWindowText("5");
                       // The write above raises an EN_CHANGE of its own, as the "program write"
                       // row shows. Left in the list, it would make two.
                       d.notifications.clear();
                       DoAction(d.Item(kSpin), QAccessibleActionInterface::decreaseAction());
                   }}));

// Only the closing is expected in the list, so neither adding the entry nor opening the list may
// leave a notification of its own.
INSTANTIATE_TEST_SUITE_P(
    DropDownLists, ControlChange,
    testing::Values(ChangeCase{"accessible Press opens, a second closes", kCombo, Notification::CBN_CLOSEUP,
                               [](TestDialog &d) {
                                   // Qt does not open the popup of an empty combo box, so without
                                   // an entry the presses would have nothing to open or close.
                                   dlg::ComboBoxCtrl(d.Item(kCombo)).AddString("alpha");
                                   DoAction(d.Item(kCombo), QAccessibleActionInterface::pressAction());
                                   DoAction(d.Item(kCombo), QAccessibleActionInterface::pressAction());
                               }}));

using ControlChangesTest = DialogFixture;

TEST_F(ControlChangesTest, AToggleFromTheBusChangesTheBoxAndTheExchangeSeesIt)
{
    // The handler of the console's box reads the fields at once: what it
    // reads must be the box's new state.
    std::vector<dlg::BOOL> seen;
    // Runs an exchange from inside the notification. A failed exchange adds nothing to the list,
    // so it would show as a missing entry.
    dialog.onNotify = [&](int id, Notification) {
        if (id == kCheck && dialog.UpdateData(dlg::TRUE))
            seen.push_back(dialog.m_check);
    };
    // Both toggles are requested before any event is processed, so they must act one after the
    // other and not merge into one or cancel out.
    DoAction(dialog.Item(kCheck), QAccessibleActionInterface::toggleAction());
    DoAction(dialog.Item(kCheck), QAccessibleActionInterface::toggleAction());
    LetPendingClicksThrough();
    // The box starts unchecked, so the states are TRUE, then FALSE. A notification sent before the
    // box changed would give them the other way round.
    EXPECT_EQ(seen, (std::vector<dlg::BOOL>{dlg::TRUE, dlg::FALSE}));
}

// A caller on the bus gets its answer before the control acts, as from Qt's
// own buttons: a handler that raises a prompt never keeps it waiting.
TEST_F(ControlChangesTest, AnActionFromTheBusAnswersAtOnceAndActsAfter)
{
    // The three up-down rows share one number: 41 goes to 42, back to 41, then to 7. The range 1
    // to 100 keeps every step inside its bounds, so each one changes the text.
    dialog.m_spin.SetRange32(1, 100);
    dialog.GetDlgItem(kNumber).SetWindowText("41");
    const struct {
        const char *way;
        std::function<void()> act;
    } cases[] = {
        {"Toggle", [&] { DoAction(dialog.Item(kCheck), QAccessibleActionInterface::toggleAction()); }},
        {"Toggle, no caption", [&] { DoAction(dialog.Item(kBareCheck), QAccessibleActionInterface::toggleAction()); }},
        {"Increase", [&] { DoAction(dialog.Item(kSpin), QAccessibleActionInterface::increaseAction()); }},
        {"Decrease", [&] { DoAction(dialog.Item(kSpin), QAccessibleActionInterface::decreaseAction()); }},
        {"value", [&] { Accessible(dialog.Item(kSpin))->valueInterface()->setCurrentValue(7); }},
    };
    for (const auto &c : cases) {
        dialog.notifications.clear();
        c.act();
        EXPECT_TRUE(dialog.notifications.empty()) << c.way << ": acted before answering";
        // Runs only what is already waiting, so the action has to be queued without a delay. A
        // Press would not fit here, since its click comes with the later release.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.notifications.size(), 1u) << c.way;
    }
    EXPECT_EQ(dialog.GetDlgItem(kNumber).GetWindowText(), "7");
}

TEST_F(ControlChangesTest, TheExchangesOwnCheckWriteRaisesNothing)
{
    // Set against an unchecked box, so the exchange makes a real change and the empty list below
    // means something.
    dialog.m_check = dlg::TRUE;
    dialog.UpdateData(dlg::FALSE);
    EXPECT_TRUE(dialog.ItemAs<QCheckBox>(kCheck)->isChecked());
    EXPECT_TRUE(dialog.notifications.empty());
}

TEST_F(ControlChangesTest, AClickAnywhereInTheTemplateRectangleReachesTheControl)
{
    for (int id : {kCheck, kBareCheck, kAction, kOk}) {
        QWidget *control = dialog.Item(id);
        const QRect area = control->rect();
        // QRect's right and bottom corners are the last pixels inside the rectangle, so all four
        // points belong to the control.
        for (const QPoint at : {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
            // Cleared for each corner, so every click is counted on its own.
            dialog.notifications.clear();
            QTest::mouseClick(control, Qt::LeftButton, {}, at);
            EXPECT_EQ(dialog.notifications, (Notifications{{id, Notification::BN_CLICKED}}))
                << "control " << id << " clicked at " << at.x() << "," << at.y();
        }
    }
}

TEST_F(ControlChangesTest, ACaptionlessBoxTakesItsTemplateSize)
{
    // 10 x 10 units of the 10 pt dialog font: 20 x 19 pixels.
    EXPECT_EQ(dialog.Item(kBareCheck)->geometry(), QRect(215 * 2, 281, 20, 19));
    // The accessible rectangle is in screen coordinates, so only its size can be compared with the
    // template's.
    EXPECT_EQ(Accessible(dialog.Item(kBareCheck))->rect().size(), QSize(20, 19));
}

} // namespace
} // namespace testdialog
