// DataExchange.h: moving values between a dialog's controls and its members,
// with validation, as the platform's DDX_/DDV_ routines do.
//
// - Routines run in the order DoDataExchange calls them. From the controls,
//   the first field that fails shows its prompt (a warning message box
//   captioned with the application's name), then takes the focus with its
//   whole text selected (edits), and every later routine of that exchange
//   does nothing: the fields after it keep their members' values.
// - DDX_Text stores a parsed value in the member before its DDV routine
//   checks it; a DDV routine that fails never restores the previous value.
//   A text that does not parse leaves the member as it was.
// - DDV routines check only from the controls. DDV_MaxChars also limits the
//   control to its count, in both directions (a line end counts two).
// - Numbers are read and written in the C locale.
//
// The code: the exchange and the DDX_/DDV_ routines in DataExchange.cpp, the
// numeric fields' parse rules in DialogNumbers.cpp, the prompts' texts in
// Prompts.cpp.
#pragma once

#include "platform/dialogs/Types.h"
#include "platform/dialogs/Wnd.h"

namespace dlg {

class Dialog;

class DataExchange {
public:
    DataExchange(Dialog &dialog, bool saveAndValidate);

    const bool m_bSaveAndValidate; // true: from the controls into the members
    Dialog &GetDialog() const { return dialog_; }
    bool Failed() const { return failed_; }

    // Used by the routines: the control that the next DDV routine checks.
    void PrepareCtrl(int id, bool isEdit);
    // Shows the prompt (already filled in), puts the focus on the prepared
    // control, selects its text when it is an edit, ends the exchange.
    void Fail(const CString &prompt);
    int PreparedId() const { return preparedId_; }

private:
    Dialog &dialog_;
    bool failed_ = false;
    int preparedId_ = 0;
    bool preparedIsEdit_ = false;
};

// Prompt texts of the framework's string table (%1, %2: bounds).
constexpr int AFX_IDP_PARSE_INT = 61712;       // "Please enter an integer."
constexpr int AFX_IDP_PARSE_REAL = 61713;      // "Please enter a number."
constexpr int AFX_IDP_PARSE_INT_RANGE = 61714; // "Please enter an integer between %1 and %2."
constexpr int AFX_IDP_PARSE_REAL_RANGE = 61715;// "Please enter a number between %1 and %2."
constexpr int AFX_IDP_PARSE_STRING_SIZE = 61716;// "Please enter no more than %1 characters."
constexpr int AFX_IDP_PARSE_UINT = 61719;      // "Please enter a positive integer."
// The text of a prompt, with %1 and %2 replaced by the given texts.
CString FormatPrompt(int promptId, std::string_view arg1 = {}, std::string_view arg2 = {});

void DDX_Control(DataExchange &dx, int id, Wnd &control); // binds at the first exchange
void DDX_Check(DataExchange &dx, int id, BOOL &value);
void DDX_Text(DataExchange &dx, int id, CString &value);
void DDX_Text(DataExchange &dx, int id, int &value);    // prompt 61712
void DDX_Text(DataExchange &dx, int id, UINT &value);   // DWORD too; prompt 61719
void DDX_Text(DataExchange &dx, int id, double &value); // prompt 61713; shown with "%.15g"
void DDX_CBString(DataExchange &dx, int id, CString &value);

void DDV_MinMaxDouble(DataExchange &dx, double value, double minVal, double maxVal); // 61715
void DDV_MinMaxInt(DataExchange &dx, int value, int minVal, int maxVal);             // 61714
void DDV_MinMaxDWord(DataExchange &dx, DWORD value, DWORD minVal, DWORD maxVal);     // 61714
void DDV_MaxChars(DataExchange &dx, const CString &value, int count);               // 61716

// The parse rules of the numeric fields, as functions on a control's text.
// Each gives false where the field would fail with its "not a number" prompt.
bool ParseDialogInt(std::string_view text, int &value);
bool ParseDialogUInt(std::string_view text, UINT &value);
bool ParseDialogDouble(std::string_view text, double &value);
CString FormatDialogDouble(double value); // "%.15g" in the C locale

} // namespace dlg
