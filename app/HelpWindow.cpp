// HelpWindow.cpp: the help window that F1 opens: the manual page, what the
// console is for, its keys, its files and the environment of the device
// libraries.
#include "app/HelpWindow.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include "app/ToolWindow.h"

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


QWidget *BuildHelpWindow(QWidget *owner)
{
    auto *window = new ToolWindow(owner);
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
        s_helpWindow = BuildHelpWindow(MainDialogWindow());
    // A minimised window would stay minimised through show().
    s_helpWindow->setWindowState(s_helpWindow->windowState() & ~Qt::WindowMinimized);
    s_helpWindow->show();
    s_helpWindow->raise();
    s_helpWindow->activateWindow();
}
