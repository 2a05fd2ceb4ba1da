// Wnd.h: handles on the controls of a dialog, with the operations the
// console sends them. A handle is a cheap value; a default-constructed one
// (or one bound to no control) does nothing and reads as empty.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string_view>

#include "platform/dialogs/Types.h"

namespace dlg {

class Wnd {
public:
    Wnd() = default;
    explicit Wnd(QWidget *widget) : widget_(widget) {}

    // Caption of a button, check box, group box or static text; text of an
    // edit (CR LF line ends) or of a combo box. Writing a text equal to the
    // current one leaves the control untouched. Outside a data exchange a
    // change of an edit's text raises EN_CHANGE.
    void SetWindowText(std::string_view text) const;
    CString GetWindowText() const;
    void EnableWindow(bool enable) const;
    bool IsWindowEnabled() const;
    bool IsWindowVisible() const;
    void SetFocus() const;

    QWidget *Widget() const { return widget_.data(); }
    explicit operator bool() const { return !widget_.isNull(); }

protected:
    QPointer<QWidget> widget_;
};

// The rich edit control (member bound by DDX_Control).
class RichEditCtrl : public Wnd {
public:
    using Wnd::Wnd;
    DWORD GetEventMask() const;        // EM_GETEVENTMASK; starts at 0
    void SetEventMask(DWORD mask) const; // EM_SETEVENTMASK; ENM_CHANGE turns EN_CHANGE on
    void LimitText(int chars) const;   // EM_LIMITTEXT; a line end counts two
    void Copy() const;                 // WM_COPY: the selection to the clipboard
    void Paste() const;                // WM_PASTE: the clipboard's text at the caret, within the limit
    void SetSel(int start, int end) const; // select characters [start, end); -1 for the end
};

// The up-down control (member bound by DDX_Control).
class SpinButtonCtrl : public Wnd {
public:
    using Wnd::Wnd;
    void SetRange32(int lower, int upper) const; // UDM_SETRANGE32
    int GetPos32() const;
    void SetPos32(int pos) const; // writes the buddy's text as with a step
};

// A drop-down list.
class ComboBoxCtrl : public Wnd {
public:
    using Wnd::Wnd;
    int AddString(std::string_view text) const; // CB_ADDSTRING: index where it went (sorted: case-blind order)
    int GetCount() const;
    int GetCurSel() const;                      // -1 when none
    CString GetLBText(int index) const;
    int SelectString(std::string_view prefix) const; // CB_SELECTSTRING: first entry beginning with prefix, case-blind; -1 if none
    void ShowDropDown(bool show) const;         // opening then closing raises CBN_CLOSEUP
};

} // namespace dlg
