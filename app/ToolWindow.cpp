// ToolWindow.cpp: the windows beside the main dialog.
#include "app/ToolWindow.h"

#include <QApplication>
#include <QKeyEvent>

#include "platform/dialogs/Dialog.h"
#include "platform/dialogs/WinApp.h"

// Finds the owner for the side windows, falling back to Qt's active window, which may be null,
// when the application, its main dialog or that dialog's window is absent; Escape without
// modifiers closes a side window.
QWidget *MainDialogWindow()
{
    dlg::WinApp *app = dlg::WinApp::Current();
    if (app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd->Window() != nullptr)
        return app->m_pMainWnd->Window();
    return QApplication::activeWindow();
}

void ToolWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
