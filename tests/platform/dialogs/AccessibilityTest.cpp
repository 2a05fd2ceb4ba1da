// AccessibilityTest.cpp: accessible names as a screen reader finds them:
// captions as they stand, the template's names for caption-less controls,
// the window by its caption and as a dialog, a named button's caption as its
// description, the up-down control as a spin button.
#include <QAccessible>
#include <QCoreApplication>

#include "tests/platform/dialogs/DialogFixture.h"

namespace testdialog {
namespace {

using AccessibilityTest = DialogFixture;

QString NameOf(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

TEST_F(AccessibilityTest, CaptionedControlsAreNamedByTheirCaption)
{
    EXPECT_EQ(NameOf(dialog.Item(kOk)), "OK");
    EXPECT_EQ(NameOf(dialog.Item(kCheck)), "Check");
    EXPECT_EQ(NameOf(dialog.Item(kAction)), "Do   it   now") << "blanks included";
    EXPECT_EQ(NameOf(dialog.Item(kLabel)), "Read I2C             byte count");
    EXPECT_EQ(NameOf(dialog.Item(kGroup)), "Group");
}

TEST_F(AccessibilityTest, ANameFollowsTheCaptionAsItChanges)
{
    dialog.GetDlgItem(kAction).SetWindowText("Status: 12 loops");
    EXPECT_EQ(NameOf(dialog.Item(kAction)), "Status: 12 loops");
    dialog.SetWindowText("Renamed");
    EXPECT_EQ(NameOf(dialog.Window()), "Renamed");
}

TEST_F(AccessibilityTest, CaptionlessControlsTakeTheTemplatesName)
{
    EXPECT_EQ(NameOf(dialog.Item(kNumber)), "Number");
    EXPECT_EQ(NameOf(dialog.Item(kSpin)), "Number");
    EXPECT_EQ(NameOf(dialog.Item(kRich)), "Rich");
    EXPECT_EQ(NameOf(dialog.Item(kReadOnly)), "ReadOnly");
    EXPECT_EQ(NameOf(dialog.Item(kCombo)), "Boards");
    dialog.GetDlgItem(kNumber).SetWindowText("123");
    EXPECT_EQ(NameOf(dialog.Item(kNumber)), "Number") << "an edit's text is its value, not its name";
}

TEST_F(AccessibilityTest, TheWindowIsNamedByItsCaption)
{
    EXPECT_EQ(NameOf(dialog.Window()), "Test dialog");
}

TEST_F(AccessibilityTest, TheWindowIsADialog)
{
    // A screen reader announces the window by its role: "dialog", not "filler".
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(dialog.Window());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Dialog);
    EXPECT_EQ(accessible->childCount(), static_cast<int>(dialog.Window()->findChildren<QWidget *>(
                                            Qt::FindDirectChildrenOnly).size()))
        << "its controls are still its children";
}

TEST_F(AccessibilityTest, ANamedButtonCarriesItsCaptionAsItsDescription)
{
    // A button named by its label shows a value in its caption (a counter,
    // a state): the reader reads the name, then the caption as it stands.
    QWidget *button = dialog.Item(kAction);
    button->setAccessibleName(QStringLiteral("Counter"));
    dialog.GetDlgItem(kAction).SetWindowText("17");
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Counter");
    EXPECT_EQ(accessible->text(QAccessible::Description), "17");
    dialog.GetDlgItem(kAction).SetWindowText("18");
    EXPECT_EQ(accessible->text(QAccessible::Description), "18");
}

TEST_F(AccessibilityTest, TheUpDownIsASpinButtonWithItsPositionAsValue)
{
    dialog.m_spin.SetRange32(1, 1000000);
    dialog.GetDlgItem(kNumber).SetWindowText("41");
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(dialog.Item(kSpin));
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::SpinBox);
    QAccessibleValueInterface *value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 41);
    EXPECT_EQ(value->minimumValue().toInt(), 1);
    EXPECT_EQ(value->maximumValue().toInt(), 1000000);
    value->setCurrentValue(2000000);
    QCoreApplication::processEvents(); // set after answering the caller
    EXPECT_EQ(dialog.GetDlgItem(kNumber).GetWindowText(), "1000000") << "a value from the bus stays in range";
}

} // namespace
} // namespace testdialog
