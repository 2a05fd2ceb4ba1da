// MasterTestApp.h: the application object.
#pragma once

#include "app/BusLog.h"
#include "platform/dialogs/WinApp.h"

class CMasterTestApp : public dlg::WinApp {
public:
    dlg::BOOL InitInstance() override;
    void OnHelp() override;

    // This session's device calls, from before the first one on; F2 shows
    // them in the Bus log window.
    BusLog m_busLog;
};

extern CMasterTestApp theApp;

// What the process sets up before its first window (InitInstance calls it):
// SIGXFSZ ignored, so that a write past the file size limit (ulimit -f)
// fails with EFBIG and is reported like any failed write, instead of ending
// the program with the session's work.
void PrepareProcess();
