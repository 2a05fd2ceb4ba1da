// DataExchange.cpp: the DDX_/DDV_ routines.
#include "platform/dialogs/DataExchange.h"

#include <QString>
#include <string>

#include "platform/dialogs/ButtonControls.h"
#include "platform/dialogs/ComboBoxControl.h"
#include "platform/dialogs/Control.h"
#include "platform/dialogs/Dialog.h"
#include "platform/dialogs/EditControls.h"
#include "platform/dialogs/LineEnds.h"
#include "platform/dialogs/Services.h"

namespace dlg {

namespace {

// Carries values between a dialog's controls and the caller's variables, one field per call, in
// the direction that m_bSaveAndValidate gives. Most DDX routines reach their control through
// PrepareControl, which records its ID in the DataExchange. The DDV routines take no ID, so each
// has to follow the DDX call of its own field: Fail and DDV_MaxChars act on the ID recorded last.
// The first Fail sets failed_, which nothing clears, and later routines then return at once, so
// one DataExchange serves one pass.
constexpr const char *kInternalError = "Internal application error.";

// The control a routine works on, prepared for the DDV routine after it.
// Null when the exchange has already ended or the control is not the kind
// the routine needs (then the exchange ends with the framework's error).
template <class C>
C *PrepareControl(DataExchange &dx, int id, bool isEdit)
{
    if (dx.Failed())
        return nullptr;
    // Recorded before the lookup, so that a Fail below already points at this field and not at the
    // one before it.
    dx.PrepareCtrl(id, isEdit);
    Wnd item = dx.GetDialog().GetDlgItem(id);
    C *control = dynamic_cast<C *>(ControlOf(item.Widget()));
    if (control == nullptr)
        dx.Fail(kInternalError);
    return control;
}

// Counts the UTF-16 units of the converted text, not the bytes of the CString: "é" counts one
// though UTF-8 stores it in two bytes, and a character outside the basic plane counts two.
int TextLength(const CString &text)
{
    return static_cast<int>(ToQString(text).size());
}

template <class T, class Parse>
void ExchangeNumber(DataExchange &dx, int id, T &value, Parse parse, int promptId)
{
    Control *control = PrepareControl<Control>(dx, id, true);
    if (control == nullptr)
        return;
    if (dx.m_bSaveAndValidate) {
        // Parsed into a local first, so the member changes only when the whole text is accepted.
        T parsed{};
        if (parse(control->GetWindowText(), parsed))
            value = parsed;
        else
            dx.Fail(FormatPrompt(promptId));
    } else {
        control->SetWindowText(std::to_string(value));
    }
}

} // namespace

DataExchange::DataExchange(Dialog &dialog, bool saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), dialog_(dialog)
{
}

void DataExchange::PrepareCtrl(int id, bool isEdit)
{
    preparedId_ = id;
    preparedIsEdit_ = isEdit;
}

void DataExchange::Fail(const CString &prompt)
{
    // Ended first: nothing after this routine runs, even while the prompt is open.
    failed_ = true;
    MessageBoxes().Warning(dialog_.Window(), ApplicationName(), prompt);
    // Looked up only after the prompt has closed, so no control pointer is held while the message
    // box runs; GetDlgItem gives an empty handle if the window is gone by then.
    Control *control = ControlOf(dialog_.GetDlgItem(preparedId_).Widget());
    if (control == nullptr)
        return;
    control->Widget()->setFocus(Qt::OtherFocusReason);
    if (preparedIsEdit_)
        control->SelectAllText();
}

void DDX_Control(DataExchange &dx, int id, Wnd &control)
{
    // Works the same in both directions; a handle that is already bound is left alone.
    if (dx.Failed() || control)
        return;
    const Wnd item = dx.GetDialog().GetDlgItem(id);
    if (!item) {
        // Called only on failure: a successful binding leaves the previously prepared field in
        // place.
        dx.PrepareCtrl(id, false);
        dx.Fail(kInternalError);
        return;
    }
    control = item;
}

void DDX_Check(DataExchange &dx, int id, BOOL &value)
{
    CheckBoxControl *box = PrepareControl<CheckBoxControl>(dx, id, false);
    if (box == nullptr)
        return;
    if (dx.m_bSaveAndValidate) {
        value = box->GetCheck();
    } else {
        // The correction lands in the caller's variable too: 3 or -1 becomes 0 there, while 0, 1
        // and 2 pass unchanged.
        if (value < 0 || value > 2)
            value = 0;
        box->SetCheck(value);
    }
}

void DDX_Text(DataExchange &dx, int id, CString &value)
{
    Control *control = PrepareControl<Control>(dx, id, true);
    if (control == nullptr)
        return;
    if (dx.m_bSaveAndValidate)
        value = control->GetWindowText();
    else
        control->SetWindowText(value);
}

void DDX_Text(DataExchange &dx, int id, int &value)
{
    ExchangeNumber(dx, id, value, [](const CString &text, int &v) { return ParseDialogInt(text, v); },
                   AFX_IDP_PARSE_INT);
}

void DDX_Text(DataExchange &dx, int id, UINT &value)
{
    ExchangeNumber(dx, id, value, [](const CString &text, UINT &v) { return ParseDialogUInt(text, v); },
                   AFX_IDP_PARSE_UINT);
}

void DDX_Text(DataExchange &dx, int id, double &value)
{
    Control *control = PrepareControl<Control>(dx, id, true);
    if (control == nullptr)
        return;
    if (dx.m_bSaveAndValidate) {
        double parsed = 0;
        if (ParseDialogDouble(control->GetWindowText(), parsed))
            value = parsed;
        else
            dx.Fail(FormatPrompt(AFX_IDP_PARSE_REAL));
    } else {
        control->SetWindowText(FormatDialogDouble(value));
    }
}

void DDX_CBString(DataExchange &dx, int id, CString &value)
{
    // Prepared as a non-edit, so a failing check after it moves the focus here without selecting
    // the text.
    ComboBoxControl *combo = PrepareControl<ComboBoxControl>(dx, id, false);
    if (combo == nullptr)
        return;
    if (dx.m_bSaveAndValidate) {
        value = combo->GetWindowText();
    } else if (combo->SelectString(ToQString(value)) < 0) {
        combo->SetWindowText(value); // a drop-down list does not show it
    }
}

void DDV_MinMaxDouble(DataExchange &dx, double value, double minVal, double maxVal)
{
    if (dx.Failed() || !dx.m_bSaveAndValidate)
        return;
    // Both bounds are allowed values: with 1 to 10, 10 passes and 10.5 fails.
    if (value < minVal || value > maxVal)
        dx.Fail(FormatPrompt(AFX_IDP_PARSE_REAL_RANGE, FormatDialogDouble(minVal), FormatDialogDouble(maxVal)));
}

void DDV_MinMaxInt(DataExchange &dx, int value, int minVal, int maxVal)
{
    if (dx.Failed() || !dx.m_bSaveAndValidate)
        return;
    if (value < minVal || value > maxVal)
        dx.Fail(FormatPrompt(AFX_IDP_PARSE_INT_RANGE, std::to_string(minVal), std::to_string(maxVal)));
}

void DDV_MinMaxDWord(DataExchange &dx, DWORD value, DWORD minVal, DWORD maxVal)
{
    if (dx.Failed() || !dx.m_bSaveAndValidate)
        return;
    // Compared as unsigned, so values above the int range, such as 3000000000, keep their order.
    if (value < minVal || value > maxVal)
        dx.Fail(FormatPrompt(AFX_IDP_PARSE_INT_RANGE, std::to_string(minVal), std::to_string(maxVal)));
}

void DDV_MaxChars(DataExchange &dx, const CString &value, int count)
{
    // Unlike the range checks, this does not return when values go into the controls, because the
    // limit below has to be set in that direction too.
    if (dx.Failed())
        return;
    // With a count of 5, five units pass and six fail; a failure returns before the limit is
    // touched.
    if (dx.m_bSaveAndValidate && TextLength(value) > count) {
        dx.Fail(FormatPrompt(AFX_IDP_PARSE_STRING_SIZE, std::to_string(count)));
        return;
    }
    // Passed, or into the controls: the user can enter no more than that.
    auto *edit = dynamic_cast<EditControl *>(ControlOf(dx.GetDialog().GetDlgItem(dx.PreparedId()).Widget()));
    // Null when the prepared control is of another kind, which then gets no typing limit.
    if (edit != nullptr)
        edit->LimitText(count);
}

} // namespace dlg
