// WinApp.cpp: the application object.
#include "platform/dialogs/WinApp.h"

#include <QApplication>

#include "platform/dialogs/Services.h"

namespace dlg {

namespace {
WinApp *g_app = nullptr;
}

WinApp::WinApp() { g_app = this; }

WinApp::~WinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

WinApp *WinApp::Current() { return g_app; }

int WinApp::Run(int argc, char **argv)
{
    PrepareWindowSystem();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(ApplicationName()));
    // The program's whole run happens in InitInstance (its dialog runs
    // modally there); there is no message loop of the framework's own.
    InitInstance();
    return 0;
}

void WinApp::OnHelp() {}

void PrepareWindowSystem()
{
    qputenv("QT_XCB_NO_MITSHM", "1");
}

} // namespace dlg
