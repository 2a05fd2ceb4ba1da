// HelpWindow.cpp: the help window that F1 opens: the manual page, opened at
// its quick start, then what the console is for, its keys, its files and the
// environment of the device libraries.
#include "app/HelpWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QDialogButtonBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTextBlock>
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

// The manual's section a new window opens at: how to start comes before
// the reference.
constexpr char kFirstSection[] = "QUICK START";

// The manual's tagged paragraphs, a term on a line of its own and its text
// on the next after ": " (the definition lists the man page's converter
// turns into .TP), as bullets "term: text", which the help window's
// Markdown has and shows the same way.
QString TaggedParagraphsAsBullets(const QString &markdown)
{
    QStringList lines = markdown.split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1String(": ")) || lines[i - 1].trimmed().isEmpty())
            continue;
        lines[i - 1] = QLatin1String("- ") + lines[i - 1] + QLatin1String(": ") + lines[i].mid(2);
        lines.removeAt(i--);
    }
    return lines.join(QLatin1Char('\n'));
}

QPointer<QWidget> s_helpWindow;

// Scrolls `text` so that the heading `title` is its first line; the text
// above it stays a scroll away. Called once the window is shown, when the
// text has its width and so its layout.
void ScrollToHeading(QTextBrowser *text, const QString &title)
{
    QTextDocument *document = text->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || block.text() != title)
            continue;
        text->setTextCursor(QTextCursor(block));
        const QRectF place = document->documentLayout()->blockBoundingRect(block);
        text->verticalScrollBar()->setValue(qRound(place.top()));
        return;
    }
}

QWidget *BuildHelpWindow(QWidget *owner)
{
    auto *window = new ToolWindow(owner);
    window->setObjectName("HelpWindow");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle("mastertest help");
    window->resize(640, 600);

    auto *text = new QTextBrowser(window);
    text->setObjectName("HelpText");
    text->setMarkdown(TaggedParagraphsAsBullets(HelpMarkdown()));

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
    const bool opening = s_helpWindow == nullptr;
    if (opening)
        s_helpWindow = BuildHelpWindow(MainDialogWindow());
    // A minimised window would stay minimised through show().
    s_helpWindow->setWindowState(s_helpWindow->windowState() & ~Qt::WindowMinimized);
    s_helpWindow->show();
    // A window brought back keeps the place its reader scrolled to.
    if (opening)
        ScrollToHeading(s_helpWindow->findChild<QTextBrowser *>("HelpText"), kFirstSection);
    s_helpWindow->raise();
    s_helpWindow->activateWindow();
}
