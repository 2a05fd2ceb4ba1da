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

namespace {

// Takes the rest of the Escape press that closed a tool window: while the
// key is held, its repeats go to the window in front then (the main dialog,
// which would take them for Cancel and close the console). It goes with
// the key's release.
class HeldEscapeGuard final : public QObject {
public:
    HeldEscapeGuard() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_over || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape)
            return false;
        if (key->isAutoRepeat())
            return true;
        // Released, or pressed anew: the press that closed is over, and
        // this event passes.
        m_over = true;
        deleteLater();
        return false;
    }

private:
    bool m_over = false;
};

} // namespace

void ToolWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            new HeldEscapeGuard;
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
