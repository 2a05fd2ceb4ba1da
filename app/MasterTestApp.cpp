// MasterTestApp.cpp: the application object: runs the main dialog modally
// and ends the program when it closes.
#include "app/MasterTestApp.h"

#include <QApplication>
#include <QIcon>

#include <csignal>
#include <memory>

#include "app/BusLogWindow.h"
#include "app/HelpWindow.h"
#include "dialog/MasterTestDlg.h"

CMasterTestApp theApp;

dlg::BOOL CMasterTestApp::InitInstance()
{
    PrepareProcess();
    // Qt provides the rich edit's stand-in and the dialogs' look itself, so
    // there is no control library to load here.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/mastertest.ico")));
    m_busLog.Start();
    const std::unique_ptr<QObject> busLogKey(InstallBusLogKey(m_busLog));
    CMasterTestDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    m_busLog.Stop();
    return dlg::FALSE;
}

void PrepareProcess()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

void CMasterTestApp::OnHelp()
{
    ShowHelpWindow();
}
