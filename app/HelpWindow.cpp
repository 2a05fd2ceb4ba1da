// HelpWindow.cpp: the help window that F1 opens: the manual page, what the
// console is for, its keys, its files and the environment of the device
// libraries.
#include "app/HelpWindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/dialogs/Dialog.h"
#include "platform/dialogs/WinApp.h"

namespace {

// The manual page's own text (docs/mastertest.md, compiled in as a
// resource), so the help and `man mastertest` cannot drift apart.
QString HelpMarkdown()
{
    QFile file(QStringLiteral(":/help/mastertest.md"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The help text is missing from this build; see man mastertest.");
    return QString::fromUtf8(file.readAll());
}

QPointer<QWidget> s_helpWindow;

// The running main dialog's window, which owns the help window.
QWidget *HelpOwner()
{
    dlg::WinApp *app = dlg::WinApp::Current();
    if (app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd->Window() != nullptr)
        return app->m_pMainWnd->Window();
    return QApplication::activeWindow();
}

// A window of its own beside the dialog; Escape closes it, wherever its
// focus is (the text passes the key on).
class HelpWindow final : public QWidget {
public:
    explicit HelpWindow(QWidget *owner) : QWidget(owner, Qt::Window) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

QWidget *BuildHelpWindow(QWidget *owner)
{
    auto *window = new HelpWindow(owner);
    window->setObjectName("HelpWindow");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle("mastertest help");
    window->resize(640, 600);

    auto *text = new QTextBrowser(window);
    text->setObjectName("HelpText");
    text->setMarkdown(HelpMarkdown());

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QWidget::close);

    auto *layout = new QVBoxLayout(window);
    layout->addWidget(text);
    layout->addWidget(buttons);
    return window;
}

} // namespace

void ShowHelpWindow()
{
    if (s_helpWindow == nullptr)
        s_helpWindow = BuildHelpWindow(HelpOwner());
    // A minimised window would stay minimised through show().
    s_helpWindow->setWindowState(s_helpWindow->windowState() & ~Qt::WindowMinimized);
    s_helpWindow->show();
    s_helpWindow->raise();
    s_helpWindow->activateWindow();
}
