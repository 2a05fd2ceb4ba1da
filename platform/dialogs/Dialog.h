// Dialog.h: a dialog built from a template, run modally, with an event map
// and the data exchange between its controls and its members.
//
// Lifecycle
// - The object exists before its window. Create() builds the window from the
//   template, runs OnInitDialog() and shows it; DoModal() does that, then runs
//   a modal loop until EndDialog(), then destroys the window and returns the
//   result. The object can be run again; each run builds a new window.
// - EndDialog() called from a handler nested anywhere (inside a FIFO loop
//   that pumps messages, say) only marks the dialog ended: the window stays
//   shown until control returns to the modal loop, which then returns.
//
// Notifications
// - A control raises BN_CLICKED, EN_CHANGE or CBN_CLOSEUP; the dialog hands it
//   to OnNotify() (the derived class's event map). BN_CLICKED of IDOK that the
//   map does not take runs OnOK(); Escape and the close box run OnCancel().
// - While a data exchange of this dialog runs (UpdateData, on this thread),
//   every notification of its controls is discarded, so the exchange's own
//   writes never start a handler.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "platform/dialogs/Template.h"
#include "platform/dialogs/Types.h"
#include "platform/dialogs/Wnd.h"

class QWidget;

namespace dlg {

class DataExchange;
class DialogWindow;

class Dialog {
public:
    explicit Dialog(const DialogTemplate &tmpl);
    virtual ~Dialog();
    Dialog(const Dialog &) = delete;
    Dialog &operator=(const Dialog &) = delete;

    // Runs modally; owned by the dialog that is running modally at the time
    // of the call, if any (it stays above that one and blocks the input to
    // the application's other windows while it runs). Returns the value
    // given to EndDialog, or -1 when the window could not be built or is
    // already shown.
    int DoModal();
    // Builds and shows the window without a modal loop (tests drive it).
    bool Create();
    // Destroys the window (the object stays). Safe from a handler of the
    // window itself: its widgets then go once the handler has returned.
    void DestroyWindow();

    void EndDialog(int result);
    bool HasEnded() const { return ended_; }
    int ModalResult() const { return result_; }

    // TRUE: from the controls into the members, with validation; FALSE:
    // from the members into the controls. TRUE when every field passed.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    Wnd GetDlgItem(int id) const; // empty handle for an unknown ID
    void SetWindowText(std::string_view caption);
    CString GetWindowText() const;

    const DialogTemplate &Template() const { return tmpl_; }
    QWidget *Window() const;
    bool IsExchanging() const; // this dialog's data exchange runs now

    // Called by the framework: a control's notification (not discarded).
    void Notify(int id, Notification code);
    // Called by the framework: F1 in this dialog.
    void Help();

protected:
    virtual void DoDataExchange(DataExchange &dx);
    // Default: UpdateData(FALSE). Return TRUE to give the focus to the first
    // enabled, visible tab stop.
    virtual BOOL OnInitDialog();
    // Default: UpdateData(TRUE), and EndDialog(IDOK) when every field passed.
    virtual void OnOK();
    // Default: EndDialog(IDCANCEL), no exchange.
    virtual void OnCancel();
    // The derived class's event map; return true when it took the event.
    virtual bool OnNotify(int id, Notification code);

private:
    friend class DialogWindow;
    const DialogTemplate &tmpl_;
    std::unique_ptr<DialogWindow> window_;
    bool ended_ = false;
    int result_ = 0;
};

// One route of an event map: control, notification, handler method.
template <class D>
struct EventEntry {
    int controlId;
    Notification code;
    void (D::*handler)();
};

// Runs the handler of the first route that matches; false when none does.
template <class D>
bool RouteNotification(D &dialog, std::span<const EventEntry<D>> map, int id, Notification code)
{
    for (const EventEntry<D> &entry : map) {
        if (entry.controlId == id && entry.code == code) {
            (dialog.*entry.handler)();
            return true;
        }
    }
    return false;
}

} // namespace dlg
