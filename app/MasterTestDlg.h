// MasterTestDlg.h: the main dialog. Its handlers are defined in the folder
// of the subsystem that owns them: board/, frames/, master/.
#pragma once

#include "board/BoardConfigDlg.h"
#include "platform/dialogs/DataExchange.h"
#include "platform/dialogs/Dialog.h"

using dlg::BOOL;
using dlg::CString;
using dlg::DWORD;
using dlg::UINT;

class CMasterTestDlg : public dlg::Dialog {
public:
    CMasterTestDlg();

    // Members, in declaration order, with the constructor's start values.
    CBoardConfigDlg m_configDlg;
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

    // master/: FifoLoop.cpp, RegisterAccess.cpp
    void OnFifoWrite();
    void OnStop();
    void OnChangeMsPerLoop();
    void PumpOneMessage();
    void WriteFrameOnce();
    void OnFifoRead();
    void OnStatusRead();
    void OnCtrlWrite();

protected:
    void DoDataExchange(dlg::DataExchange &dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override; // master/FifoLoop.cpp: it stops a run
    bool OnNotify(int id, dlg::Notification code) override;
};

// Text of the words/buffer edit as last read by OnChangeWordsPerBuffer.
extern CString g_wordsText;
