// TestDialog.h: a small dialog of every control kind, with an exchange list
// shaped like the console's, that the framework tests drive.
#pragma once

#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "platform/dialogs/DataExchange.h"
#include "platform/dialogs/Dialog.h"

namespace testdialog {

// Control IDs of the test template.
enum : int {
    kOk = dlg::IDOK,
    kCancel = dlg::IDCANCEL,
    kHiddenFirst = 90,   // hidden tab stop before everything
    kDisabledFirst = 91, // disabled tab stop before everything
    kCheck = 100,
    kNumber = 101,       // double, 1 through 1000000
    kSpin = 102,         // up-down, buddy kNumber
    kCombo = 103,        // sorted drop-down list
    kRich = 104,         // rich edit, want return, at most 20 characters
    kInt = 105,          // int, digits only, 1 through 256
    kUInt = 106,         // UINT, 1 through 5000
    kMulti = 107,        // multi-line, upper case, want return
    kReadOnly = 108,     // multi-line, read-only, want return
    kSingle = 109,       // single-line, upper case, want return, at most 2
    kAction = 110,       // push button with a multi-line caption
    kLabel = 111,        // static text
    kGroup = 112,        // group box
    kPlainMulti = 113,   // multi-line without want return
    kBareCheck = 114,    // check box without a caption, 10 x 10 units, named by its label
};

extern const dlg::DialogTemplate kTestTemplate;

class TestDialog : public dlg::Dialog {
public:
    TestDialog();

    dlg::RichEditCtrl m_richCtrl;
    dlg::SpinButtonCtrl m_spin;
    dlg::BOOL m_check = dlg::FALSE;
    double m_number = 1;
    dlg::CString m_combo;
    dlg::CString m_rich;
    int m_int = 1;
    dlg::UINT m_uint = 100;
    dlg::CString m_multi;
    dlg::CString m_readOnly;
    dlg::CString m_single;
    dlg::CString m_plainMulti;

    // Every notification that reached the event map, in order.
    std::vector<std::pair<int, dlg::Notification>> notifications;
    // Runs on each notification that reaches the event map.
    std::function<void(int, dlg::Notification)> onNotify;
    int okCount = 0;
    int cancelCount = 0;
    // Runs instead of the framework's OnInitDialog when set; its result is returned.
    std::function<dlg::BOOL()> initDialog;

    bool Notified(int id, dlg::Notification code) const;
    QWidget *Item(int id) const { return GetDlgItem(id).Widget(); }
    template <class W>
    W *ItemAs(int id) const
    {
        return dynamic_cast<W *>(Item(id));
    }

    using dlg::Dialog::OnCancel;
    using dlg::Dialog::OnOK;

protected:
    void DoDataExchange(dlg::DataExchange &dx) override;
    dlg::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnNotify(int id, dlg::Notification code) override;
};

} // namespace testdialog
