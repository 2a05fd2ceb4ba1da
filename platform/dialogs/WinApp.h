// WinApp.h: the application object: one per program, it owns the Qt
// application and runs InitInstance.
#pragma once

#include "platform/dialogs/Types.h"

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

// Settings the window system connection takes from the environment, made
// before the Qt application exists (Run makes them; a program that builds
// its own Qt application calls this first). Under X, repaints go to the
// server over the socket instead of through shared memory: with shared
// memory each repaint first waits until the server has drawn the previous
// one, which on a busy machine holds a FIFO run's pump for milliseconds.
void PrepareWindowSystem();

} // namespace dlg
