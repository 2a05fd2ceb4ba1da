// BusLogWindow.cpp: the Bus log window and its F2 key.
#include "app/BusLogWindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>


#include "app/BusLog.h"
#include "app/ToolWindow.h"
#include "platform/dialogs/Services.h"
#include "rules/FrameFileSave.h"

namespace {

// How often an open window takes in the new calls: a FIFO run at 1 ms a loop
// must not repaint its text a thousand times a second.
constexpr int kRefreshMs = 200;

class BusLogWindow final : public ToolWindow {
public:
    BusLogWindow(QWidget *owner, BusLog &log) : ToolWindow(owner), m_log(log)
    {
        setObjectName("BusLogWindow");
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle("Bus log");
        resize(900, 560);

        m_summary = new QLabel(this);
        m_summary->setObjectName("BusLogSummary");
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName("BusLogText");
        m_text->setReadOnly(true);
        m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

        auto *save = new QPushButton("Save...", this);
        save->setObjectName("BusLogSave");
        auto *clear = new QPushButton("Clear", this);
        clear->setObjectName("BusLogClear");
        auto *close = new QPushButton("Close", this);
        close->setObjectName("BusLogClose");
        connect(save, &QPushButton::clicked, this, [this] { Save(); });
        connect(clear, &QPushButton::clicked, this, [this] { m_log.Clear(); });
        connect(close, &QPushButton::clicked, this, &QWidget::close);

        auto *buttons = new QHBoxLayout;
        buttons->addWidget(m_summary, 1);
        buttons->addWidget(save);
        buttons->addWidget(clear);
        buttons->addWidget(close);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_text);
        layout->addLayout(buttons);

        m_refresh.setSingleShot(true);
        m_refresh.setInterval(kRefreshMs);
        connect(&m_refresh, &QTimer::timeout, this, [this] { Refresh(); });
        m_log.SetChanged([this] {
            if (!m_refresh.isActive())
                m_refresh.start();
        });
        Rebuild();
    }
    ~BusLogWindow() override { m_log.SetChanged(nullptr); }

    // Takes in what came since the last refresh at once (tests, Save).
    void Refresh()
    {
        m_refresh.stop();
        const std::size_t count = m_log.Count();
        // Calls shown that the log no longer keeps, or a Clear: start again.
        if (count == 0 || m_log.At(0).number != m_firstShown || m_nextShown < m_firstShown) {
            Rebuild();
            return;
        }
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            if (m_log.At(i).number >= m_nextShown)
                text += BusLog::EntryText(m_log.At(i));
        if (!text.empty()) {
            text.pop_back(); // appendPlainText adds the line end itself
            m_text->appendPlainText(QString::fromStdString(text));
            m_nextShown = m_log.At(count - 1).number + 1;
        }
        m_summary->setText(QString::fromStdString(m_log.Summary()));
    }

private:
    void Rebuild()
    {
        const std::size_t count = m_log.Count();
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += BusLog::EntryText(m_log.At(i));
        if (!text.empty())
            text.pop_back();
        m_text->setPlainText(QString::fromStdString(text));
        // The newest call in view, from the start of its line: long array
        // arguments would otherwise scroll every line's beginning out of sight.
        m_text->moveCursor(QTextCursor::End);
        m_text->moveCursor(QTextCursor::StartOfLine);
        m_firstShown = count == 0 ? 0 : m_log.At(0).number;
        m_nextShown = count == 0 ? 0 : m_log.At(count - 1).number + 1;
        m_summary->setText(QString::fromStdString(m_log.Summary()));
    }

    void Save()
    {
        Refresh();
        const std::vector<dlg::FileFilter> filters{{"Fichiers Texte : *.txt", "*.txt"}, {"Tous : *.*", "*.*"}};
        const std::optional<dlg::CString> path = dlg::FileDialogs().GetSaveFileName(this, filters);
        if (!path)
            return;
        // Written as the frame files are, so that a failed save never leaves
        // less than the file held.
        const FrameFileSave saved = SaveTextFile(*path, m_log.Text());
        if (!saved.ok)
            dlg::MessageBoxes().Warning(this, dlg::ApplicationName(),
                                        "The Bus log could not be saved to " + *path + ": " + saved.reason +
                                            (saved.targetChanged ? "; the file may be incomplete."
                                                                 : "; the file was left as it was."));
    }

    BusLog &m_log;
    QLabel *m_summary;
    QPlainTextEdit *m_text;
    QTimer m_refresh;
    std::uint64_t m_firstShown = 0;
    std::uint64_t m_nextShown = 0;
};

QPointer<BusLogWindow> s_window;

// F2 pressed in the main dialog's window or in the Bus log's.
class BusLogKey final : public QObject {
public:
    explicit BusLogKey(BusLog &log) : m_log(log) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        if (key->key() != Qt::Key_F2 || key->modifiers() != Qt::NoModifier || widget == nullptr)
            return false;
        QWidget *window = widget->window();
        if (window != MainDialogWindow() && window != s_window.data())
            return false;
        ShowBusLogWindow(m_log);
        return true;
    }

private:
    BusLog &m_log;
};

} // namespace

void ShowBusLogWindow(BusLog &log)
{
    if (s_window == nullptr)
        s_window = new BusLogWindow(MainDialogWindow(), log);
    else
        s_window->Refresh();
    s_window->setWindowState(s_window->windowState() & ~Qt::WindowMinimized);
    s_window->show();
    s_window->raise();
    s_window->activateWindow();
}

QObject *InstallBusLogKey(BusLog &log)
{
    auto *key = new BusLogKey(log);
    qApp->installEventFilter(key);
    return key;
}
