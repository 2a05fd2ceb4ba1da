// MasterTestApp.h: the application object.
#pragma once

#include "platform/dialogs/WinApp.h"

class CMasterTestApp : public dlg::WinApp {
public:
    dlg::BOOL InitInstance() override;
    void OnHelp() override;
};

extern CMasterTestApp theApp;

// What the process sets up before its first window (InitInstance calls it):
// SIGXFSZ ignored, so that a write past the file size limit (ulimit -f)
// fails with EFBIG and is reported like any failed write, instead of ending
// the program with the session's work.
void PrepareProcess();
