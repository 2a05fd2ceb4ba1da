// BusLogWindow.cpp: the Bus log window and its F2 key.
#include "app/BusLogWindow.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "app/BusLog.h"
#include "app/ToolWindow.h"
#include "app/WaveformView.h"
#include "decode/Vcd.h"
#include "master/FifoLoopHandlers.h"
#include "platform/dialogs/Services.h"
#include "rules/FrameFileSave.h"

namespace {

// How often an open window takes in the new calls. The log itself only
// stores a call; everything the window does (rows, text, painting,
// scrolling) waits for this timer, so a FIFO run at 1 ms a loop pays for
// it twice a second, not a thousand times.
constexpr int kRefreshMs = 500;
// A refresh during a FIFO run scrolls a list of new rows into sight, whose
// paint (about 1.5 ms offscreen, 4 under X) would delay the write after it.
// So during a run it goes, rows and paint at once, only when its last cost
// with this margin fits in what is left of the loop's pause; otherwise it
// waits for the next pause, or the run's end. Before its cost is known it
// is taken to be kFirstRefreshMicros (the count of calls alone,
// kFirstCountMicros).
constexpr std::int64_t kRefreshMarginMicros = 250;
constexpr std::int64_t kFirstRefreshMicros = 5000;
constexpr std::int64_t kFirstCountMicros = 500;
// No write for twice ms/loop and this long: no run goes on (a loop held up
// a moment by a busy machine is not taken for the run's end).
constexpr std::int64_t kRunOverMicros = 50000;

enum Column { kTimeColumn, kCallColumn, kResultColumn, kColumns };

bool ContainsCaseBlind(std::string_view text, std::string_view part)
{
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    return std::search(text.begin(), text.end(), part.begin(), part.end(), same) != text.end();
}

// The kept calls that pass the filter, one row each, by their numbers in
// the log. The rows follow the log only in Refresh: calls that came since
// are not rows yet, and a row whose call the log no longer keeps shows
// nothing until the next Refresh removes it.
class BusLogModel final : public QAbstractTableModel {
public:
    explicit BusLogModel(const BusLog &log, QObject *parent) : QAbstractTableModel(parent), m_log(log) {}

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : kColumns; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case kTimeColumn:
            return QStringLiteral("Time (s)");
        case kCallColumn:
            return QStringLiteral("Call");
        case kResultColumn:
            return QStringLiteral("Result");
        default:
            return {};
        }
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const BusLog::Entry *entry = EntryAt(index);
        if (entry == nullptr)
            return {};
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case kTimeColumn:
                return QString::fromStdString(BusLog::TimeText(entry->micros));
            case kCallColumn: {
                const std::string_view call = BusLog::CallOf(entry->line);
                if (call.size() <= m_shownCallChars)
                    return QString::fromUtf8(call.data(), static_cast<qsizetype>(call.size()));
                return QString::fromUtf8(call.data(), static_cast<qsizetype>(m_shownCallChars)) + QChar(0x2026);
            }
            case kResultColumn: {
                const std::string_view result = BusLog::ResultOf(entry->line);
                return QString::fromUtf8(result.data(), static_cast<qsizetype>(result.size()));
            }
            default:
                return {};
            }
        }
        // A long call in full, wrapped at its blanks.
        if (role == Qt::ToolTipRole && index.column() == kCallColumn &&
            BusLog::CallOf(entry->line).size() > m_shownCallChars)
            return QStringLiteral("<p>") + QString::fromStdString(entry->line).toHtmlEscaped() +
                   QStringLiteral("</p>");
        if (role == Qt::TextAlignmentRole && index.column() == kTimeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }

    const BusLog::Entry *EntryAt(const QModelIndex &index) const
    {
        if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= m_rows.size())
            return nullptr;
        return m_log.Find(m_rows[static_cast<std::size_t>(index.row())]);
    }

    // Rows for the calls that came since the last Refresh; the calls the log
    // no longer keeps (a full ring, a Clear) lose theirs.
    void Refresh()
    {
        const std::uint64_t first = m_log.Count() == 0 ? m_log.NextNumber() : m_log.At(0).number;
        const auto gone = std::lower_bound(m_rows.begin(), m_rows.end(), first) - m_rows.begin();
        if (gone > 0) {
            beginRemoveRows({}, 0, static_cast<int>(gone) - 1);
            m_rows.erase(m_rows.begin(), m_rows.begin() + gone);
            endRemoveRows();
        }
        std::vector<std::uint64_t> added;
        for (std::uint64_t number = std::max(m_scannedTo, first); number < m_log.NextNumber(); ++number)
            if (Passes(number))
                added.push_back(number);
        m_scannedTo = m_log.NextNumber();
        if (added.empty())
            return;
        const int at = static_cast<int>(m_rows.size());
        beginInsertRows({}, at, at + static_cast<int>(added.size()) - 1);
        m_rows.insert(m_rows.end(), added.begin(), added.end());
        endInsertRows();
    }

    // A row shows as much of a call as its column can hold; the whole call
    // is in the detail pane and the tooltip. A longer text would only be cut
    // by the view, after being laid out in full on every paint.
    void SetShownCallChars(std::size_t chars)
    {
        if (chars == m_shownCallChars)
            return;
        m_shownCallChars = chars;
        if (!m_rows.empty())
            emit dataChanged(index(0, kCallColumn), index(static_cast<int>(m_rows.size()) - 1, kCallColumn));
    }

    // Which calls are rows: those whose line holds `text` (either case), the
    // start-up reads only when asked for.
    void SetFilter(std::string text, bool showStartUpReads)
    {
        beginResetModel();
        m_filter = std::move(text);
        m_showStartUpReads = showStartUpReads;
        m_rows.clear();
        m_scannedTo = 0;
        endResetModel();
        Refresh();
    }

private:
    bool Passes(std::uint64_t number) const
    {
        if (!m_showStartUpReads && m_log.IsStartUpRead(number))
            return false;
        const BusLog::Entry *entry = m_log.Find(number);
        return entry != nullptr && (m_filter.empty() || ContainsCaseBlind(entry->line, m_filter));
    }

    const BusLog &m_log;
    std::vector<std::uint64_t> m_rows; // ascending
    std::uint64_t m_scannedTo = 0;     // calls below this number were looked at
    std::string m_filter;
    bool m_showStartUpReads = false;
    std::size_t m_shownCallChars = 100;
};

class BusLogWindow final : public ToolWindow {
public:
    BusLogWindow(QWidget *owner, BusLog &log) : ToolWindow(owner), m_log(log)
    {
        setObjectName("BusLogWindow");
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle("Bus log");
        resize(900, 720);
        // ASCII in a fixed font needs no shaping, which was half the cost of
        // painting the rows.
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setStyleStrategy(QFont::PreferNoShaping);

        m_filter = new QLineEdit(this);
        m_filter->setObjectName("BusLogFilter");
        m_filter->setPlaceholderText("Filter: calls holding this text");
        m_filter->setClearButtonEnabled(true);
        m_filter->setAccessibleName("Filter");
        m_startUpReads = new QCheckBox("Show start-up reads", this);
        m_startUpReads->setObjectName("BusLogStartUpReads");
        m_hidden = new QLabel(this);
        m_hidden->setObjectName("BusLogHidden");

        m_model = new BusLogModel(m_log, this);
        m_view = new QTreeView(this);
        m_view->setObjectName("BusLogCalls");
        m_view->setAccessibleName("Calls");
        m_view->setModel(m_model);
        m_view->setFont(fixed);
        m_view->setRootIsDecorated(false);
        m_view->setItemsExpandable(false);
        m_view->setUniformRowHeights(true); // no row is measured but the first
        m_view->setAlternatingRowColors(true);
        m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_view->setSelectionMode(QAbstractItemView::SingleSelection);
        m_view->setTextElideMode(Qt::ElideRight);
        m_view->setWordWrap(false);
        m_view->setAllColumnsShowFocus(true);
        // Fixed widths from the font: sizing a column to its contents would
        // read every row at each refresh.
        const QFontMetrics metrics(fixed);
        QHeaderView *header = m_view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(kTimeColumn, QHeaderView::Fixed);
        header->setSectionResizeMode(kCallColumn, QHeaderView::Stretch);
        header->setSectionResizeMode(kResultColumn, QHeaderView::Interactive);
        header->resizeSection(kTimeColumn, metrics.horizontalAdvance(QStringLiteral("0000.000000")) + 16);
        header->resizeSection(kResultColumn, metrics.horizontalAdvance(QStringLiteral("0x20F NOT_INITIALISED")) + 16);
        connect(header, &QHeaderView::sectionResized, this, [this, metrics](int section, int, int width) {
            if (section == kCallColumn)
                m_model->SetShownCallChars(static_cast<std::size_t>(width / metrics.horizontalAdvance(QLatin1Char('0')) + 2));
        });

        m_detail = new QPlainTextEdit(this);
        m_detail->setObjectName("BusLogDetail");
        m_detail->setAccessibleName("Selected call");
        m_detail->setReadOnly(true);
        m_detail->setFont(fixed);
        m_detail->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        m_detail->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_detail->setPlaceholderText("Select a call to see it in full, with what it did on the bus.");
        auto *split = new QSplitter(Qt::Vertical, this);
        split->addWidget(m_view);
        split->addWidget(MakeWaveformPane());
        split->addWidget(m_detail);
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 2);
        split->setStretchFactor(2, 1);

        m_summary = new QLabel(this);
        m_summary->setObjectName("BusLogSummary");
        // Its text changes during a run: only the label repaints, the row
        // of buttons keeps its layout.
        m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *save = new QPushButton("Save...", this);
        save->setObjectName("BusLogSave");
        auto *clear = new QPushButton("Clear", this);
        clear->setObjectName("BusLogClear");
        auto *close = new QPushButton("Close", this);
        close->setObjectName("BusLogClose");
        connect(save, &QPushButton::clicked, this, [this] { Save(); });
        connect(clear, &QPushButton::clicked, this, [this] {
            m_log.Clear();
            Refresh();
        });
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        connect(m_filter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
        connect(m_startUpReads, &QCheckBox::toggled, this, [this] { ApplyFilter(); });
        connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &current) { ShowInFull(current); });

        auto *filters = new QHBoxLayout;
        filters->addWidget(m_filter, 1);
        filters->addWidget(m_startUpReads);
        filters->addWidget(m_hidden);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(m_summary, 1);
        buttons->addWidget(save);
        buttons->addWidget(clear);
        buttons->addWidget(close);
        auto *layout = new QVBoxLayout(this);
        layout->addLayout(filters);
        layout->addWidget(split, 1);
        layout->addLayout(buttons);

        m_refresh.setInterval(kRefreshMs);
        connect(&m_refresh, &QTimer::timeout, this, [this] {
            m_countShown = false;
            RefreshWhenItFits();
        });
        m_refresh.start();
        // A refresh that waits for room tries again a millisecond later:
        // during a run, at the loop's next pump (timers fire only there).
        m_retry.setSingleShot(true);
        m_retry.setInterval(1);
        connect(&m_retry, &QTimer::timeout, this, [this] { RefreshWhenItFits(); });
        ApplyFilter();
        m_view->scrollToBottom();
    }

    // Takes in what came since the last refresh at once (opening, Save);
    // false when nothing came.
    bool Refresh()
    {
        if (m_log.NextNumber() == m_shownTo && m_log.Seen() == m_shownSeen)
            return false; // nothing new: the timer's usual case between runs
        QScrollBar *rows = m_view->verticalScrollBar();
        const bool atNewest = rows->value() == rows->maximum();
        m_model->Refresh();
        if (atNewest)
            m_view->scrollToBottom();
        ShowCounts();
        return true;
    }

private:
    // The timer's refresh: now when no FIFO run goes on or the pause left
    // has room for it, and then painted at once, so that none of its work
    // falls into a later pump; otherwise at the next pump.
    //
    // When the whole refresh has no room, the count of calls alone may have:
    // it is shown once a tick, with a word that the list follows later, so
    // that a long run at a short period shows it goes on.
    void RefreshWhenItFits()
    {
        if (!RoomFor(m_refreshMicros)) {
            if (!m_countShown && RoomFor(m_countMicros)) {
                const Stopwatch watch;
                m_summary->setText(QString::fromStdString(m_log.Summary()) +
                                   QStringLiteral("; the list follows when the loop's pauses leave room"));
                m_summary->repaint();
                Learn(m_countMicros, watch.Micros());
                m_countShown = true;
            }
            m_retry.start();
            return;
        }
        const Stopwatch watch;
        if (!Refresh())
            return;
        m_view->doItemsLayout();
        m_view->viewport()->repaint();
        m_view->verticalScrollBar()->repaint();
        m_summary->repaint();
        m_hidden->repaint();
        Learn(m_refreshMicros, watch.Micros());
    }

    struct Stopwatch {
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        std::int64_t Micros() const
        {
            return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                .count();
        }
    };

    // A dearer run counts at once, a cheaper one slowly.
    static void Learn(std::int64_t &cost, std::int64_t took) { cost = std::max(took, (3 * cost + took) / 4); }

    // Whether work of `cost` fits now. The next write is due the dialog's
    // ms/loop after the last one; none for much longer means the run is over
    // (or none began).
    bool RoomFor(std::int64_t cost) const
    {
        const std::optional<std::int64_t> since = m_log.MicrosSinceFifoWrite();
        const std::int64_t period = std::int64_t(g_loopDelayMs) * 1000;
        if (!since || *since > 2 * period + kRunOverMicros)
            return true;
        return *since + cost + kRefreshMarginMicros <= period;
    }

    // The selected call's frame as a timing diagram, with its zoom and save.
    QWidget *MakeWaveformPane()
    {
        auto *pane = new QWidget(this);
        m_waveform = new WaveformView(pane);
        m_waveform->setObjectName("BusLogWaveform");
        m_waveform->SetEmptyText("Select a FIFO write or a conversion to see its frame on the bus lines.");
        m_waveInfo = new QLabel(pane);
        m_waveInfo->setObjectName("BusLogWaveformInfo");
        auto *zoomIn = new QPushButton("Zoom in", pane);
        zoomIn->setObjectName("BusLogZoomIn");
        auto *zoomOut = new QPushButton("Zoom out", pane);
        zoomOut->setObjectName("BusLogZoomOut");
        auto *whole = new QPushButton("Whole frame", pane);
        whole->setObjectName("BusLogWholeFrame");
        m_saveWaveform = new QPushButton("Save waveform...", pane);
        m_saveWaveform->setObjectName("BusLogSaveWaveform");
        m_saveWaveform->setEnabled(false);
        connect(zoomIn, &QPushButton::clicked, m_waveform, &WaveformView::ZoomIn);
        connect(zoomOut, &QPushButton::clicked, m_waveform, &WaveformView::ZoomOut);
        connect(whole, &QPushButton::clicked, m_waveform, &WaveformView::ShowWhole);
        connect(m_saveWaveform, &QPushButton::clicked, this, [this] { SaveWaveform(); });
        auto *controls = new QHBoxLayout;
        controls->addWidget(m_waveInfo, 1);
        controls->addWidget(zoomIn);
        controls->addWidget(zoomOut);
        controls->addWidget(whole);
        controls->addWidget(m_saveWaveform);
        auto *layout = new QVBoxLayout(pane);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_waveform, 1);
        m_waveform->setMinimumHeight(m_waveform->minimumSizeHint().height());
        layout->addLayout(controls);
        return pane;
    }

    // What came back for the drawn frame: "2 of 3 replies read back".
    static QString RepliesText(const BusLog::Frame &frame)
    {
        if (!frame.written)
            return QStringLiteral("built, not sent");
        if (frame.loopback)
            return QStringLiteral("looped back: its words came back, the bus saw none");
        const auto known = std::count_if(frame.replies.begin(), frame.replies.end(),
                                         [](const decode::Reply &reply) { return reply.has_value(); });
        const auto all = qsizetype(frame.replies.size());
        if (all == 0)
            return QStringLiteral("nothing to read back");
        if (known == 0)
            return QStringLiteral("none of its %1 %2 read back").arg(all).arg(all == 1 ? "reply" : "replies");
        return QStringLiteral("%1 of its %2 %3 read back").arg(known).arg(all).arg(all == 1 ? "reply" : "replies");
    }

    void ShowWaveform(const BusLog::Entry &entry)
    {
        const std::optional<BusLog::Frame> frame = m_log.FrameOf(entry.number);
        decode::Waveform wave;
        if (frame)
            wave = decode::WaveformOfReplies(frame->sent, frame->replies);
        const bool drawn = wave.quarters > 0;
        if (drawn) {
            const double micros = double(wave.quarters) * 1e6 / (4.0 * double(wave.clockHz));
            const bool mega = wave.clockHz >= 1000000;
            m_waveInfo->setText(QString("%1 at %2 %3, %4 us; %5")
                                    .arg(wave.bus == decode::WaveBus::I2c ? "I2C" : "JTAG")
                                    .arg(double(wave.clockHz) / (mega ? 1e6 : 1e3), 0, 'g', 6)
                                    .arg(mega ? "MHz" : "kHz")
                                    .arg(micros, 0, 'f', 1)
                                    .arg(RepliesText(*frame)));
        } else {
            m_waveInfo->setText(frame ? QStringLiteral("No bus cell in this frame.") : QString());
        }
        m_waveform->SetWaveform(std::move(wave));
        m_saveWaveform->setEnabled(drawn);
    }

    void SaveWaveform()
    {
        if (!m_waveform->HasWave())
            return;
        const std::vector<dlg::FileFilter> filters{{"VCD : *.vcd", "*.vcd"}, {"Tous : *.*", "*.*"}};
        const std::optional<dlg::CString> path = dlg::FileDialogs().GetSaveFileName(this, filters);
        if (!path)
            return;
        // Written as the log's text is.
        const FrameFileSave saved = SaveTextFile(*path, decode::VcdText(m_waveform->Wave()));
        if (!saved.ok)
            dlg::MessageBoxes().Warning(this, dlg::ApplicationName(),
                                        "The waveform could not be saved to " + SaveFailureText(*path, saved) +
                                            "; " + WhatTheSaveLeft(saved, "waveform") + ".");
    }

    void ApplyFilter()
    {
        m_model->SetFilter(m_filter->text().toStdString(), m_startUpReads->isChecked());
        m_view->scrollToBottom();
        ShowCounts();
    }

    void ShowCounts()
    {
        m_shownTo = m_log.NextNumber();
        m_shownSeen = m_log.Seen();
        m_summary->setText(QString::fromStdString(m_log.Summary()));
        const std::size_t hidden = m_startUpReads->isChecked() ? 0 : m_log.StartUpReadsKept();
        m_hidden->setText(hidden == 0 ? QString()
                                      : QString::number(hidden) + (hidden == 1 ? QStringLiteral(" start-up read hidden")
                                                                               : QStringLiteral(" start-up reads hidden")));
    }

    void ShowInFull(const QModelIndex &current)
    {
        // A call the log no longer keeps leaves the text as it was.
        if (const BusLog::Entry *entry = m_model->EntryAt(current)) {
            std::string text = BusLog::EntryText(*entry);
            if (!text.empty())
                text.pop_back();
            m_detail->setPlainText(QString::fromStdString(text));
            ShowWaveform(*entry);
        }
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
                                        "The Bus log could not be saved to " + SaveFailureText(*path, saved) +
                                            "; " + WhatTheSaveLeft(saved, "log") + ".");
    }

    BusLog &m_log;
    QLineEdit *m_filter;
    QCheckBox *m_startUpReads;
    QLabel *m_hidden;
    BusLogModel *m_model;
    QTreeView *m_view;
    QPlainTextEdit *m_detail;
    WaveformView *m_waveform = nullptr;
    QLabel *m_waveInfo = nullptr;
    QPushButton *m_saveWaveform = nullptr;
    QLabel *m_summary;
    QTimer m_refresh;
    QTimer m_retry;
    // What a refresh with its paint cost, and the count of calls alone.
    std::int64_t m_refreshMicros = kFirstRefreshMicros;
    std::int64_t m_countMicros = kFirstCountMicros;
    bool m_countShown = false; // since the last tick
    // What the rows and counts were last brought up to.
    std::uint64_t m_shownTo = 0;
    std::uint64_t m_shownSeen = 0;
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
