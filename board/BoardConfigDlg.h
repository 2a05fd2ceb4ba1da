// BoardConfigDlg.h: the board configuration dialog (template 131): the
// selected card's identity and its memory map as hexadecimal text.
#pragma once

#include "platform/dialogs/DataExchange.h"
#include "platform/dialogs/Dialog.h"

class CBoardConfigDlg : public dlg::Dialog {
public:
    CBoardConfigDlg();

    // Text members, in data exchange order, each limited to 8 characters.
    dlg::CString m_flashBase;
    dlg::CString m_fifoWrite;
    dlg::CString m_fifoRead;
    dlg::CString m_plxRegBase;
    dlg::CString m_flashCodeOffset;
    dlg::CString m_region0Size;
    dlg::CString m_region1Size;

    void OnChangeFifoWrite();
    void OnChangeFifoRead();
    void OnChangeFlashBase();
    void OnChangePlxRegBase();
    void OnChangeRegion0Size();
    void OnChangeRegion1Size();

protected:
    void DoDataExchange(dlg::DataExchange &dx) override;
    dlg::BOOL OnInitDialog() override;
    bool OnNotify(int id, dlg::Notification code) override;
};
