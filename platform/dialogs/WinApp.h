// WinApp.h: the application object: one per program, it owns the Qt
// application and runs InitInstance.
#pragma once

#include "Types.h"

namespace dlg {

class Dialog;

class WinApp {
public:
    WinApp();
    virtual ~WinApp();
    // Creates the Qt application, runs InitInstance and returns the exit
    // status (0 after a normal close).
    int Run(int argc, char **argv);
    static WinApp *Current();

    // Start-up; returning FALSE ends the program when it returns.
    virtual BOOL InitInstance() = 0;
    // The Help command (F1 in a dialog). Default: nothing.
    virtual void OnHelp();

    Dialog *m_pMainWnd = nullptr;
};

} // namespace dlg
