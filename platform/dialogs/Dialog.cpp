// Dialog.cpp: building, running and ending a dialog; its data exchange.
#include "platform/dialogs/Dialog.h"

#include <QEventLoop>
#include <QWidget>
#include <vector>

#include "platform/dialogs/Control.h"
#include "platform/dialogs/DataExchange.h"
#include "platform/dialogs/DialogWindow.h"
#include "platform/dialogs/LineEnds.h"
#include "platform/dialogs/ModalState.h"
#include "platform/dialogs/WinApp.h"

namespace dlg {

namespace {

// A dialog running DoModal, with its modal loop once that runs.
struct ModalRun {
    Dialog *dialog;
    QEventLoop *loop;
};
// The modal runs on this thread, innermost last.
thread_local std::vector<ModalRun> t_modalRuns;
// The dialog whose data exchange runs now on this thread.
thread_local const Dialog *t_exchangingDialog = nullptr;

// Notes `dialog` as exchanging for one scope; the previous note comes back.
class ExchangeNote {
public:
    explicit ExchangeNote(const Dialog &dialog) : previous_(t_exchangingDialog) { t_exchangingDialog = &dialog; }
    ~ExchangeNote() { t_exchangingDialog = previous_; }
    ExchangeNote(const ExchangeNote &) = delete;
    ExchangeNote &operator=(const ExchangeNote &) = delete;

private:
    const Dialog *previous_;
};

} // namespace

Dialog *CurrentModalDialog()
{
    return t_modalRuns.empty() ? nullptr : t_modalRuns.back().dialog;
}

Dialog::Dialog(const DialogTemplate &tmpl) : tmpl_(tmpl) {}

Dialog::~Dialog()
{
    DestroyWindow();
}

QWidget *Dialog::Window() const { return window_.get(); }

bool Dialog::IsExchanging() const { return t_exchangingDialog == this; }

bool Dialog::Create()
{
    if (window_)
        return true;
    ended_ = false;
    result_ = 0;
    Dialog *owner = CurrentModalDialog();
    QWidget *ownerWindow = owner != nullptr && owner != this ? owner->Window() : nullptr;
    window_ = std::make_unique<DialogWindow>(*this, ownerWindow, ownerWindow != nullptr);
    const BOOL focusFirst = OnInitDialog();
    if (!window_)
        return false; // OnInitDialog destroyed it
    window_->show();
    window_->activateWindow();
    if (focusFirst)
        window_->FocusFirstTabStop();
    return true;
}

int Dialog::DoModal()
{
    if (window_)
        return -1; // already shown: one run at a time
    // The window is modal to the dialog running modally now, if any.
    if (!Create())
        return -1;
    QEventLoop loop;
    t_modalRuns.push_back(ModalRun{this, &loop});
    if (!ended_)
        loop.exec(QEventLoop::DialogExec);
    t_modalRuns.pop_back();
    const int result = result_;
    DestroyWindow();
    return result;
}

void Dialog::EndDialog(int result)
{
    result_ = result;
    ended_ = true;
    // Only marks the loop as finished: it returns once control is back in it.
    for (const ModalRun &run : t_modalRuns) {
        if (run.dialog == this)
            run.loop->exit(0);
    }
}

void Dialog::DestroyWindow()
{
    if (!window_)
        return;
    DialogWindow *window = window_.release();
    window->Detach();
    window->hide();
    // A handler of this window may be running: the widgets then go once it
    // has returned to the event loop.
    if (window->IsDispatching())
        window->deleteLater();
    else
        delete window;
}

BOOL Dialog::UpdateData(BOOL saveAndValidate)
{
    if (!window_)
        return FALSE;
    const ExchangeNote note(*this);
    DataExchange dx(*this, saveAndValidate != FALSE);
    DoDataExchange(dx);
    return dx.Failed() ? FALSE : TRUE;
}

Wnd Dialog::GetDlgItem(int id) const
{
    if (!window_)
        return Wnd();
    Control *control = window_->GetControl(id);
    return control != nullptr ? Wnd(control->Widget()) : Wnd();
}

void Dialog::SetWindowText(std::string_view caption)
{
    if (window_)
        window_->setWindowTitle(ToQString(caption));
}

CString Dialog::GetWindowText() const
{
    return window_ ? window_->windowTitle().toStdString() : CString();
}

void Dialog::Notify(int id, Notification code)
{
    if (OnNotify(id, code) || code != Notification::BN_CLICKED)
        return;
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

void Dialog::Help()
{
    if (WinApp *app = WinApp::Current())
        app->OnHelp();
}

void Dialog::DoDataExchange(DataExchange &) {}

BOOL Dialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void Dialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void Dialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

bool Dialog::OnNotify(int, Notification) { return false; }

} // namespace dlg
