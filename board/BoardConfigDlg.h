// BoardConfigDlg.h: the board configuration dialog (template 131): the
// selected card's identity and its memory map as hexadecimal text.
#pragma once

#include <cstdint>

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

    // EN_CHANGE of each memory-map edit: the value typed becomes the entered
    // value and the map's field.
    void OnChangeFifoWrite();
    void OnChangeFifoRead();
    void OnChangeFlashBase();
    void OnChangePlxRegBase();
    void OnChangeRegion0Size();
    void OnChangeRegion1Size();
    void OnChangeFlashCodeOffset();

protected:
    void DoDataExchange(dlg::DataExchange &dx) override;
    dlg::BOOL OnInitDialog() override;
    bool OnNotify(int id, dlg::Notification code) override;

private:
    // Takes the controls into the members, then parses `member` (as it
    // stands after that exchange) into `entered` and `field`.
    void StoreEntered(const dlg::CString &member, std::uint32_t &entered, std::uint32_t &field);
};
