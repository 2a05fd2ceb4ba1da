// AccessibilityTest.cpp: accessible names as a screen reader finds them:
// captions as they stand, the template's names for caption-less controls,
// the window by its caption.
#include <QAccessible>

#include "DialogFixture.h"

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
    EXPECT_EQ(NameOf(dialog.item(kOk)), "OK");
    EXPECT_EQ(NameOf(dialog.item(kCheck)), "Check");
    EXPECT_EQ(NameOf(dialog.item(kAction)), "Do   it   now") << "blanks included";
    EXPECT_EQ(NameOf(dialog.item(kLabel)), "Read I2C             byte count");
    EXPECT_EQ(NameOf(dialog.item(kGroup)), "Group");
}

TEST_F(AccessibilityTest, ANameFollowsTheCaptionAsItChanges)
{
    dialog.GetDlgItem(kAction).SetWindowText("Status: 12 loops");
    EXPECT_EQ(NameOf(dialog.item(kAction)), "Status: 12 loops");
    dialog.SetWindowText("Renamed");
    EXPECT_EQ(NameOf(dialog.window()), "Renamed");
}

TEST_F(AccessibilityTest, CaptionlessControlsTakeTheTemplatesName)
{
    EXPECT_EQ(NameOf(dialog.item(kNumber)), "Number");
    EXPECT_EQ(NameOf(dialog.item(kSpin)), "Number");
    EXPECT_EQ(NameOf(dialog.item(kRich)), "Rich");
    EXPECT_EQ(NameOf(dialog.item(kReadOnly)), "ReadOnly");
    EXPECT_EQ(NameOf(dialog.item(kCombo)), "Boards");
    dialog.GetDlgItem(kNumber).SetWindowText("123");
    EXPECT_EQ(NameOf(dialog.item(kNumber)), "Number") << "an edit's text is its value, not its name";
}

TEST_F(AccessibilityTest, TheWindowIsNamedByItsCaption)
{
    EXPECT_EQ(NameOf(dialog.window()), "Test dialog");
}

} // namespace
} // namespace testdialog
