// TestDialog.cpp: the test template and its dialog.
#include "tests/platform/dialogs/TestDialog.h"

#include <algorithm>

namespace testdialog {

namespace {

using dlg::ControlKind;
using namespace dlg::Style;

// Builds the dialog that the framework tests drive, from a constant table of controls and a class
// that exchanges them with its fields and records what happens. The handlers for OK and Cancel
// count the call and pass it on to the base class, while notifications go to a log and then to an
// optional hook. Tests read the counters, the log and the fields afterwards.
constexpr std::uint32_t kBox = TabStop | MultiLine | WantReturn | AutoVScroll | AutoHScroll | Border | VScroll | HScroll;

// The order of the rows matters. The hidden and the disabled tab stop come first, so a search for
// the first usable control has to pass over both, and the up-down follows kNumber directly because
// AutoBuddy pairs it with the control before it.
constexpr dlg::ControlSpec kControls[] = {
    {kHiddenFirst, ControlKind::PushButton, "Hidden", 2, 2, 30, 12, Hidden | TabStop},
    {kDisabledFirst, ControlKind::PushButton, "Disabled", 34, 2, 30, 12, Disabled | TabStop},
    {kOk, ControlKind::DefPushButton, "OK", 150, 180, 50, 14, TabStop},
    {kCancel, ControlKind::PushButton, "Cancel", 204, 180, 50, 14, TabStop},
    {kCheck, ControlKind::AutoCheckBox, "Check", 10, 20, 60, 10, TabStop},
    {kNumber, ControlKind::Edit, "", 30, 34, 40, 14, TabStop | AutoHScroll | Border, "Number"},
    {kSpin, ControlKind::UpDown, "", 20, 34, 8, 14, SetBuddyInt | AlignLeft | AutoBuddy | ArrowKeys, "Number"},
    {kCombo, ControlKind::DropDownList, "", 80, 20, 75, 60, TabStop | Sorted | VScroll, "Boards"},
    {kRich, ControlKind::RichEdit, "", 160, 20, 80, 60, kBox, "Rich"},
    {kInt, ControlKind::Edit, "", 10, 52, 40, 14, TabStop | DigitsOnly | AutoHScroll | Border, "Int"},
    {kUInt, ControlKind::Edit, "", 60, 52, 40, 14, TabStop | AutoHScroll | Border, "UInt"},
    {kMulti, ControlKind::Edit, "", 10, 90, 70, 50, kBox | UpperCase, "Multi"},
    {kReadOnly, ControlKind::Edit, "", 90, 90, 70, 50, kBox | UpperCase | ReadOnly, "ReadOnly"},
    {kSingle, ControlKind::Edit, "", 170, 90, 40, 14, TabStop | UpperCase | WantReturn | AutoHScroll | Border,
     "Single"},
    {kAction, ControlKind::PushButton, "Do   it   now", 170, 110, 30, 30, TabStop | MultiLineText},
    {kLabel, ControlKind::TextCentred, "Read I2C             byte count", 10, 150, 64, 17, 0},
    {kGroup, ControlKind::GroupBox, "Group", 100, 145, 60, 30, 0},
    {kPlainMulti, ControlKind::Edit, "", 210, 110, 40, 30, TabStop | MultiLine | AutoVScroll | Border, "Plain"},
    {kBareCheck, ControlKind::AutoCheckBox, "", 215, 150, 10, 10, 0, "Bare"},
};

} // namespace

const dlg::DialogTemplate kTestTemplate{500, "Test dialog", 0, 0, 260, 200, "Courier New", 10, 0, kControls};

TestDialog::TestDialog() : dlg::Dialog(kTestTemplate) {}

// Id and code must match in the same entry. The whole log is searched, so a test about a single
// step clears `notifications` before that step.
bool TestDialog::Notified(int id, dlg::Notification code) const
{
    return std::find(notifications.begin(), notifications.end(), std::make_pair(id, code)) != notifications.end();
}

// Each DDV_ check directly follows the DDX_ line of the same member, so that it judges the value
// just exchanged. kRich appears twice, once bound as a control object and once as text.
void TestDialog::DoDataExchange(dlg::DataExchange &dx)
{
    dlg::DDX_Control(dx, kRich, m_richCtrl);
    dlg::DDX_Control(dx, kSpin, m_spin);
    dlg::DDX_Check(dx, kCheck, m_check);
    dlg::DDX_Text(dx, kNumber, m_number);
    dlg::DDV_MinMaxDouble(dx, m_number, 1, 1000000);
    dlg::DDX_CBString(dx, kCombo, m_combo);
    dlg::DDX_Text(dx, kRich, m_rich);
    dlg::DDV_MaxChars(dx, m_rich, 20);
    dlg::DDX_Text(dx, kInt, m_int);
    dlg::DDV_MinMaxInt(dx, m_int, 1, 256);
    dlg::DDX_Text(dx, kUInt, m_uint);
    dlg::DDV_MinMaxDWord(dx, m_uint, 1, 5000);
    dlg::DDX_Text(dx, kMulti, m_multi);
    dlg::DDX_Text(dx, kReadOnly, m_readOnly);
    dlg::DDX_Text(dx, kSingle, m_single);
    dlg::DDV_MaxChars(dx, m_single, 2);
    dlg::DDX_Text(dx, kPlainMulti, m_plainMulti);
}

dlg::BOOL TestDialog::OnInitDialog()
{
    // A hook that is set replaces the base handler completely, and its result is passed on
    // unchanged.
    if (initDialog)
        return initDialog();
    return dlg::Dialog::OnInitDialog();
}

void TestDialog::OnOK()
{
    ++okCount;
    dlg::Dialog::OnOK();
}

void TestDialog::OnCancel()
{
    ++cancelCount;
    dlg::Dialog::OnCancel();
}

bool TestDialog::OnNotify(int id, dlg::Notification code)
{
    // The entry is added before the hook runs, so the hook already finds its own notification in
    // the log. The hook has no influence on the result, which is false either way.
    notifications.emplace_back(id, code);
    if (onNotify)
        onNotify(id, code);
    return false;
}

} // namespace testdialog
