// MasterTestApp.h: the application object.
#pragma once

#include "platform/dialogs/WinApp.h"

class CMasterTestApp : public dlg::WinApp {
public:
    dlg::BOOL InitInstance() override;
    void OnHelp() override;
};

extern CMasterTestApp theApp;
