// MasterTestDlg.h: the main dialog. Its handlers are defined in the folder
// of the subsystem that owns them: board/, frames/, master/; what the class
// itself does (construction, exchange, start-up, Exit, the event map) in
// app/MasterTestDlg.cpp.
//
// The class has no key function: its overrides of dlg::Dialog are inline
// and hand over to named members, so that its type information is emitted
// with every object file that uses it. Each subsystem's handlers then carry
// what a sanitizer's type check refers to, and link nothing of app/.
#pragma once

#include <memory>

#include "platform/dialogs/DataExchange.h"
#include "platform/dialogs/Dialog.h"

class CBoardConfigDlg;

using dlg::BOOL;
using dlg::CString;
using dlg::DWORD;
using dlg::UINT;

// The board config dialog as the main dialog holds it: made by the main
// dialog's constructor (app/), which knows its type, so that this header
// pulls in nothing of board/. It reads as the dialog itself.
class BoardConfigHolder {
public:
    using Deleter = void (*)(CBoardConfigDlg *);
    BoardConfigHolder(CBoardConfigDlg *dialog, Deleter deleter) : m_dialog(dialog, deleter) {}

    operator CBoardConfigDlg &() const { return *m_dialog; }
    CBoardConfigDlg *operator->() const { return m_dialog.get(); }

private:
    std::unique_ptr<CBoardConfigDlg, Deleter> m_dialog;
};

class CMasterTestDlg : public dlg::Dialog {
public:
    CMasterTestDlg();

    // Members, in declaration order, with the constructor's start values.
    BoardConfigHolder m_configDlg;
    dlg::RichEditCtrl m_frameEdit;   // rich edit 1160, bound by the first exchange
    dlg::SpinButtonCtrl m_loopSpin;  // up-down 1075, bound by the first exchange
    BOOL m_resetEveryLoop = dlg::FALSE;
    double m_loopCount = 0;          // OnInitDialog sets 1
    CString m_boardName;
    CString m_frameText;
    int m_wordsPerBuffer = 1;
    DWORD m_msPerLoop = 100;
    CString m_i2cText;
    CString m_readText;
    CString m_ctrlText;
    UINT m_i2cReadCount = 0;
    CString m_jtagText;

    // app/ (MasterTestDlg.cpp): start-up and the exchange.
    void InitLoopCounter();
    void DisableControlsWithoutBoard();
    void OnFieldChanged();
    void OnChangeWordsPerBuffer();
    void OnCopyFrame();
    void OnPasteFrame();

    // board/: BoardStartup.cpp, BoardSelection.cpp, BoardConfigDlg.cpp
    void FillBoardCombo();
    void OpenBoards();
    void OnCloseupBoardCombo();
    void OnResetBoard();
    void OnBoardConfig();

    // frames/: FrameText.cpp, I2cFrames.cpp, I2cPreload.cpp, JtagFrames.cpp, FrameFiles.cpp
    void OnChangeFrameText();
    void OnI2cToFrame();
    void OnWriteI2cBuffer();
    void OnReadI2cBuffer();
    void PreloadI2cFrame();
    void OnTdiToFrame();
    void OnTmsToFrame();
    void OnWriteTdiBuffer();
    void OnWriteTmsBuffer();
    void OnOpenFrameFile();
    void OnSaveFrameFile();

    // master/: FifoLoopHandlers.cpp, RegisterAccess.cpp
    void OnFifoWrite();
    void OnStop();
    void OnChangeMsPerLoop();
    void PumpOneMessage();
    void OnFifoRead();
    void OnStatusRead();
    void OnCtrlWrite();

protected:
    void DoDataExchange(dlg::DataExchange &dx) override { ExchangeData(dx); }
    BOOL OnInitDialog() override { return InitDialog(); }
    void OnOK() override { Exit(); }
    void OnCancel() override { CancelDialog(); }
    bool OnNotify(int id, dlg::Notification code) override { return RouteNotification(id, code); }

private:
    // app/MasterTestDlg.cpp
    void ExchangeData(dlg::DataExchange &dx);
    BOOL InitDialog();
    void Exit();
    bool RouteNotification(int id, dlg::Notification code);
    // master/FifoLoopHandlers.cpp: during a run, Escape and the close box stop it.
    void CancelDialog();
};

// Text of the words/buffer edit as last read by OnChangeWordsPerBuffer.
extern CString g_wordsText;
