// BusLogWindowTest.cpp: F2 on the real main dialog opens the Bus log beside
// it (non-modal, owned by the dialog, one at a time); it lists the session's
// device calls in columns (time, call, result) as the buttons make them,
// the start-up scan's reads hidden unless asked for, filtered by a text,
// the selected call in full with its decode; it saves them as text, keeps
// a bounded number, and leaves the main dialog as it was.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeView>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/BusLog.h"
#include "app/BusLogWindow.h"
#include "app/MasterTestApp.h"
#include "app/WaveformView.h"
#include "decode/Vcd.h"
#include "dialog/ControlIds.h"
#include "platform/bench/Bench.h"
#include "tests/support/MainDialogFixture.h"

namespace {

class BusLogWindowTest : public testsupport::MainDialogTest {
protected:
    // As start-up does: the log takes the calls before the dialog makes any.
    void StartConsole(std::string_view bench = "")
    {
        log_ = std::make_unique<BusLog>();
        log_->Start();
        key_.reset(InstallBusLogKey(*log_));
        Start(bench);
        theApp.m_pMainWnd = dialog_.get();
    }
    void TearDown() override
    {
        for (QWidget *window : Windows())
            delete window;
        key_.reset();
        log_.reset();
        theApp.m_pMainWnd = nullptr;
        MainDialogTest::TearDown();
    }
    QList<QWidget *> Windows() const
    {
        return dialog_->Window()->findChildren<QWidget *>("BusLogWindow", Qt::FindDirectChildrenOnly);
    }
    QWidget *PressF2(int focusId = ids::kExit)
    {
        Item(focusId)->setFocus();
        QTest::keyClick(Item(focusId), Qt::Key_F2);
        const QList<QWidget *> windows = Windows();
        return windows.size() == 1 ? windows.front() : nullptr;
    }
    // The rows as the window shows them: "TIME | CALL | RESULT", the call
    // as far as its column shows it.
    static std::vector<std::string> Rows(QWidget *window)
    {
        const QAbstractItemModel *model = Calls(window)->model();
        std::vector<std::string> rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            std::string text;
            for (int column = 0; column < model->columnCount(); ++column)
                text += (column == 0 ? "" : " | ") + model->index(row, column).data().toString().toStdString();
            rows.push_back(text);
        }
        return rows;
    }
    static QTreeView *Calls(QWidget *window) { return window->findChild<QTreeView *>("BusLogCalls"); }
    // The row whose call starts with `call`, or -1.
    static int RowOf(QWidget *window, std::string_view call)
    {
        const QAbstractItemModel *model = Calls(window)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 1).data().toString().toStdString().starts_with(call))
                return row;
        return -1;
    }
    // Selects a row as a click does; the detail pane shows it in full.
    static std::string Selected(QWidget *window, int row)
    {
        QTreeView *calls = Calls(window);
        calls->setCurrentIndex(calls->model()->index(row, 0));
        return window->findChild<QPlainTextEdit *>("BusLogDetail")->toPlainText().toStdString();
    }
    // The window takes in new calls a few times a second: waits until it
    // has taken in every call made so far (its summary counts them).
    void Refresh(QWidget *window) const
    {
        auto *summary = window->findChild<QLabel *>("BusLogSummary");
        ASSERT_NE(summary, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return summary->text().toStdString() == log_->Summary(); }, 3000))
            << summary->text().toStdString() << " / " << log_->Summary();
    }
    // The kept entries are the calls last seen, in the order they came.
    void ExpectTheLastCallsInOrder() const
    {
        ASSERT_GT(log_->Count(), 0u);
        const std::uint64_t first = log_->At(0).number;
        for (std::size_t i = 0; i < log_->Count(); ++i)
            ASSERT_EQ(log_->At(i).number, first + i) << "entry " << i;
        EXPECT_LE(log_->At(0).micros, log_->At(log_->Count() - 1).micros);
    }
    std::unique_ptr<BusLog> log_;
    std::unique_ptr<QObject> key_;
};

TEST_F(BusLogWindowTest, F2OpensItBesideTheDialogWithTheStartUpCalls)
{
    StartConsole();
    const std::string status = Text(ids::kResetBoard);
    const std::string frame = Text(ids::kFrameEdit);
    QWidget *window = PressF2(ids::kI2cText);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(window->windowTitle(), "Bus log");
    // The scan's 128 configuration reads are hidden, and said to be.
    const std::vector<std::string> rows = Rows(window);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].substr(rows[0].find(" | ")), " | PlxPciDeviceOpen({0x9030, 0x10B5, 0x0, 0xA, \"\"}, card@00:0A) | 0x200 OK");
    EXPECT_NE(rows[1].find(" | VizuvaduridInit(card@00:0A/m1, 0x1, card@00:0A) | 0x200 OK"), std::string::npos);
    EXPECT_NE(rows[6].find(" | I2ctoDalvo([A0 00 12], "), std::string::npos);
    EXPECT_EQ(window->findChild<QLabel *>("BusLogHidden")->text(), "128 start-up reads hidden");
    EXPECT_EQ(window->findChild<QLabel *>("BusLogSummary")->text().toStdString(), std::to_string(log_->Seen()) + " calls");
    // The start-up frame's conversion, in full with what it does on the bus.
    const std::string detail = Selected(window, 6);
    EXPECT_NE(detail.find("I2C write, 3 bytes: S A0 W ack? 00 ack? 12 ack? P"), std::string::npos) << detail;
    // Asked for, the reads come back, first.
    window->findChild<QCheckBox *>("BusLogStartUpReads")->click();
    ASSERT_EQ(Rows(window).size(), 135u);
    EXPECT_NE(Rows(window)[0].find(" | PlxPciConfigRegisterRead(0x0, 0x0, 0x0, 0x203) | 0xFFFFFFFF"), std::string::npos)
        << Rows(window)[0];
    EXPECT_EQ(window->findChild<QLabel *>("BusLogHidden")->text(), "");
    // The main dialog is as it was, and keeps the focus where it was.
    EXPECT_EQ(Text(ids::kResetBoard), status);
    EXPECT_EQ(Text(ids::kFrameEdit), frame);
    EXPECT_EQ(dialog_->GetWindowText(), "Dalvo");
    EXPECT_FALSE(dialog_->HasEnded());
    // F2 again raises the same window.
    EXPECT_EQ(PressF2(ids::kFifoWrite), window);
}

TEST_F(BusLogWindowTest, ItOpensOnTheNewestCall)
{
    StartConsole();
    TypeText(ids::kMsPerLoop, "1");
    TypeText(ids::kLoopCount, "200");
    Click(ids::kFifoWrite);
    QWidget *window = PressF2();
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    const QScrollBar *rows = Calls(window)->verticalScrollBar();
    ASSERT_GT(rows->maximum(), 0);
    EXPECT_EQ(rows->value(), rows->maximum());
}

TEST_F(BusLogWindowTest, ButtonCallsAppearInColumnsAndInFullWithTheirDecode)
{
    StartConsole();
    QPointer<QWidget> window = PressF2();
    ASSERT_NE(window, nullptr);
    TypeText(ids::kLoopCount, "1");
    TypeText(ids::kMsPerLoop, "1");
    TypeText(ids::kI2cText, "A0\n00\n12\n34");
    Click(ids::kI2cToFrame);
    Click(ids::kFifoWrite);
    Click(ids::kStatusRead);
    Click(ids::kFifoRead);
    Refresh(window);
    const int write = RowOf(window, "VizuvaduridEmitterFIFOWrite(");
    const int status = RowOf(window, "VizuvaduridStatusRead(");
    const int read = RowOf(window, "VizuvaduridReceiverFIFORead(");
    ASSERT_GE(write, 0);
    // Calls come in order, each with its time.
    EXPECT_LT(write, status);
    EXPECT_LT(status, read);
    const std::string statusRow = Rows(window)[std::size_t(status)];
    EXPECT_EQ(statusRow.substr(statusRow.find(" | ")), " | VizuvaduridStatusRead(card@00:0A/m1, 0x401) | 0x200 OK");
    EXPECT_EQ(statusRow.find(' '), statusRow.find("0.") - 3) << "seconds, right-aligned: " << statusRow;

    std::string detail = Selected(window, write);
    EXPECT_NE(detail.find("VizuvaduridEmitterFIFOWrite(card@00:0A/m1, [DA01000A 00000304 "), std::string::npos) << detail;
    EXPECT_NE(detail.find("words 0-11: I2C write, 4 bytes: S A0 W ack? 00 ack? 12 ack? 34 ack? P; length patch 0x300"),
              std::string::npos);
    detail = Selected(window, status);
    EXPECT_NE(detail.find("VizuvaduridStatusRead(card@00:0A/m1, 0x401) = 0x200 OK\n"
                          "             401: ACK, receiver 4 words, emitter 0 words"),
              std::string::npos);
    detail = Selected(window, read);
    EXPECT_NE(detail.find("1C000034 34 ACK\n             FFFFFFFF x 28 empty"), std::string::npos);
}

TEST_F(BusLogWindowTest, ALongCallIsCutInItsRowAndWholeInItsTooltipAndDetail)
{
    StartConsole();
    QWidget *window = PressF2();
    ASSERT_NE(window, nullptr);
    TypeText(ids::kLoopCount, "1");
    TypeText(ids::kMsPerLoop, "1");
    TypeText(ids::kWordsPerBuffer, "256");
    Click(ids::kFifoWrite);
    Refresh(window);
    const int write = RowOf(window, "VizuvaduridEmitterFIFOWrite(");
    ASSERT_GE(write, 0);
    const std::string line = log_->Find(log_->NextNumber() - 1)->line;
    ASSERT_TRUE(line.starts_with("VizuvaduridEmitterFIFOWrite(")) << line;
    ASSERT_GT(line.size(), 2000u);
    const QModelIndex call = Calls(window)->model()->index(write, 1);
    const std::string shown = call.data().toString().toStdString();
    EXPECT_LT(shown.size(), 400u);
    EXPECT_TRUE(shown.ends_with("\u2026")) << shown;
    EXPECT_NE(call.data(Qt::ToolTipRole).toString().toStdString().find(line.substr(line.size() - 60)),
              std::string::npos);
    EXPECT_NE(Selected(window, write).find(line), std::string::npos);
    // The detail wraps: nothing of the call is out of sight to the right.
    EXPECT_EQ(window->findChild<QPlainTextEdit *>("BusLogDetail")->horizontalScrollBar()->maximum(), 0);
}

TEST_F(BusLogWindowTest, TheFilterKeepsTheCallsHoldingItsText)
{
    StartConsole();
    QWidget *window = PressF2();
    ASSERT_NE(window, nullptr);
    Click(ids::kStatusRead);
    Click(ids::kStatusRead);
    Refresh(window);
    auto *filter = window->findChild<QLineEdit *>("BusLogFilter");
    const struct {
        const char *text;
        std::size_t rows;
    } cases[] = {
        {"statusread", 2},         // either case
        {"PlxPciDeviceOpen", 1},   // the start-up scan's reads stay hidden
        {"0x903010B5", 0},         // a start-up read's result, hidden too
        {"no such call", 0},
        {"", 9},
    };
    for (const auto &c : cases) {
        filter->setText(c.text);
        EXPECT_EQ(Rows(window).size(), c.rows) << c.text;
    }
    // The filter holds for calls that come later.
    filter->setText("StatusRead");
    Click(ids::kStatusRead);
    Refresh(window);
    EXPECT_EQ(Rows(window).size(), 3u);
    window->findChild<QCheckBox *>("BusLogStartUpReads")->click();
    filter->setText("0x903010B5");
    EXPECT_EQ(Rows(window).size(), 1u);
}

TEST_F(BusLogWindowTest, SaveWritesTheLogAsText)
{
    StartConsole();
    QWidget *window = PressF2();
    ASSERT_NE(window, nullptr);
    Click(ids::kStatusRead);
    const std::filesystem::path saved = dir_ / "bus-log.txt";
    files_.Answer(saved.string());
    window->findChild<QPushButton *>("BusLogSave")->click();
    std::ifstream file(saved);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), log_->Text());
    EXPECT_EQ(text.str().rfind("Bus log: ", 0), 0u);
    EXPECT_NE(text.str().find("VizuvaduridStatusRead(card@00:0A/m1, 0x0) = 0x200 OK\n             00: no flag"),
              std::string::npos);
    ASSERT_EQ(files_.Requests().size(), 1u);
    EXPECT_EQ(files_.Requests()[0].kind, testsupport::FileDialogKind::Save);

    // A folder that cannot be written: the operator is told, nothing ends.
    files_.Answer((dir_ / "no-such-folder" / "log.txt").string());
    window->findChild<QPushButton *>("BusLogSave")->click();
    ASSERT_EQ(boxes_.Texts().size(), 1u);
    EXPECT_NE(boxes_.Texts()[0].find("The Bus log could not be saved to "), std::string::npos);
    EXPECT_NE(boxes_.Texts()[0].find("; the file was left as it was."), std::string::npos);
}

// The texts of a waveform's marks, in order.
std::vector<std::string> MarkTexts(const decode::Waveform &wave)
{
    std::vector<std::string> texts;
    for (const decode::WaveMark &mark : wave.marks)
        texts.push_back(mark.text);
    return texts;
}

// Colours of an image's pixels, up to a few: a blank image has one.
std::size_t Colours(const QImage &image)
{
    std::vector<QRgb> seen;
    for (int y = 0; y < image.height() && seen.size() < 8; y += 2)
        for (int x = 0; x < image.width() && seen.size() < 8; x += 2)
            if (std::find(seen.begin(), seen.end(), image.pixel(x, y)) == seen.end())
                seen.push_back(image.pixel(x, y));
    return seen.size();
}

TEST_F(BusLogWindowTest, TheSelectedFrameIsDrawnAsAWaveformWithWhatCameBack)
{
    StartConsole();
    QWidget *window = PressF2();
    ASSERT_NE(window, nullptr);
    TypeText(ids::kLoopCount, "1");
    TypeText(ids::kMsPerLoop, "1");
    TypeText(ids::kI2cText, "A0\n00\n12\n34");
    Click(ids::kI2cToFrame);
    Click(ids::kFifoWrite);
    Click(ids::kFifoRead);
    Refresh(window);
    auto *view = window->findChild<WaveformView *>("BusLogWaveform");
    auto *save = window->findChild<QPushButton *>("BusLogSaveWaveform");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(view->HasWave());
    EXPECT_FALSE(save->isEnabled());

    // The FIFO write: its frame on SCL and SDA, the EEPROM's acknowledges
    // taken from the read that followed.
    Selected(window, RowOf(window, "VizuvaduridEmitterFIFOWrite("));
    ASSERT_TRUE(view->HasWave());
    const decode::Waveform &wave = view->Wave();
    EXPECT_EQ(wave.signals, (std::vector<std::string>{"scl", "sda"}));
    EXPECT_EQ(wave.clockHz, 100000u);
    EXPECT_EQ(MarkTexts(wave), (std::vector<std::string>{"S", "A0 W", "ACK", "00", "ACK", "12", "ACK", "34", "ACK", "P"}));
    EXPECT_TRUE(save->isEnabled());
    const std::string info = window->findChild<QLabel *>("BusLogWaveformInfo")->text().toStdString();
    EXPECT_NE(info.find("I2C at 100 kHz"), std::string::npos) << info;
    EXPECT_NE(info.find("4 of its 4 replies read back"), std::string::npos) << info;
    // Drawn: the picture is no blank (and is there to look at).
    const QImage picture = view->grab().toImage();
    picture.save(QString::fromStdString((dir_ / "waveform.png").string()));
    EXPECT_GT(Colours(picture), 2u);

    // A short frame fills the width; zoom and scroll move what is in sight.
    EXPECT_EQ(view->FirstVisibleQuarter(), 0);
    EXPECT_EQ(view->VisibleQuarters(), wave.quarters);
    window->findChild<QPushButton *>("BusLogZoomIn")->click();
    EXPECT_NEAR(double(view->VisibleQuarters()), wave.quarters / 2.0, 2.0);
    view->ScrollToQuarter(40);
    EXPECT_EQ(view->FirstVisibleQuarter(), 40);
    window->findChild<QPushButton *>("BusLogWholeFrame")->click();
    EXPECT_EQ(view->FirstVisibleQuarter(), 0);
    EXPECT_EQ(view->VisibleQuarters(), wave.quarters);
    window->findChild<QPushButton *>("BusLogZoomOut")->click();
    EXPECT_EQ(view->VisibleQuarters(), wave.quarters) << "no further out than the whole frame";

    // A conversion's frame draws too; nothing came back for it.
    Selected(window, RowOf(window, "I2ctoDalvo("));
    ASSERT_TRUE(view->HasWave());
    EXPECT_EQ(MarkTexts(view->Wave())[2], "ACK?");
    EXPECT_NE(window->findChild<QLabel *>("BusLogWaveformInfo")->text().toStdString().find("built, not sent"),
              std::string::npos);
    // A call without a frame draws nothing.
    Selected(window, RowOf(window, "VizuvaduridReceiverFIFORead("));
    EXPECT_FALSE(view->HasWave());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_GT(Colours(view->grab().toImage()), 1u) << "the hint is shown";
}

// The rows of the FIFO writes, in order.
std::vector<int> WriteRows(QWidget *window)
{
    const QAbstractItemModel *model = window->findChild<QTreeView *>("BusLogCalls")->model();
    std::vector<int> rows;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 1).data().toString().startsWith("VizuvaduridEmitterFIFOWrite("))
            rows.push_back(row);
    return rows;
}

// Three frames whose replies one FIFO read takes together: each frame is
// drawn with its own, the read frame with the bytes the bus carried (12 34),
// not the first words the read gave (the write's A0 00); a frame whose
// replies were not read yet is drawn unknown, and saved so.
TEST_F(BusLogWindowTest, EachFrameIsDrawnWithTheRepliesItGaveBack)
{
    StartConsole();
    QWidget *window = PressF2();
    ASSERT_NE(window, nullptr);
    TypeText(ids::kLoopCount, "1");
    TypeText(ids::kMsPerLoop, "1");
    TypeText(ids::kI2cText, "A0\n00\n12\n34");
    Click(ids::kI2cToFrame);
    Click(ids::kFifoWrite);
    TypeText(ids::kI2cText, "A0\n00"); // the EEPROM's pointer back to 00
    Click(ids::kI2cToFrame);
    Click(ids::kFifoWrite);
    TypeText(ids::kI2cReadCount, "2");
    Click(ids::kReadI2cBuffer);
    Click(ids::kFifoWrite);
    Click(ids::kFifoRead);
    Click(ids::kFifoWrite); // the read frame again, its replies not read
    Refresh(window);
    ASSERT_NE(Text(ids::kReadText).find("1C000012"), std::string::npos) << Text(ids::kReadText);

    auto *view = window->findChild<WaveformView *>("BusLogWaveform");
    auto *info = window->findChild<QLabel *>("BusLogWaveformInfo");
    const std::vector<int> writes = WriteRows(window);
    ASSERT_EQ(writes.size(), 4u);
    const struct {
        const char *frame;
        std::vector<std::string> marks;
        const char *info;
    } cases[] = {
        {"the write", {"S", "A0 W", "ACK", "00", "ACK", "12", "ACK", "34", "ACK", "P"}, "4 of its 4 replies read back"},
        {"the pointer write", {"S", "A0 W", "ACK", "00", "ACK", "P"}, "2 of its 2 replies read back"},
        {"the read", {"S", "A1 R", "ACK", "12", "ACK", "34", "NACK", "P"}, "3 of its 3 replies read back"},
        // The master drives its own acknowledges of the bytes it reads.
        {"the read not read back", {"S", "A1 R", "ACK?", "??", "ACK", "??", "NACK", "P"}, "none of its 3 replies read back"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Selected(window, writes[i]);
        ASSERT_TRUE(view->HasWave()) << cases[i].frame;
        EXPECT_EQ(MarkTexts(view->Wave()), cases[i].marks) << cases[i].frame;
        EXPECT_NE(info->text().toStdString().find(cases[i].info), std::string::npos)
            << cases[i].frame << ": " << info->text().toStdString();
    }

    // Saved as drawn: the unread frame's sampled levels are x in the VCD,
    // the read one's are not.
    const auto saveVcd = [&](int row, const char *name) {
        Selected(window, row);
        const std::filesystem::path saved = dir_ / name;
        files_.Answer(saved.string());
        window->findChild<QPushButton *>("BusLogSaveWaveform")->click();
        std::ifstream file(saved);
        std::stringstream text;
        text << file.rdbuf();
        EXPECT_EQ(text.str(), decode::VcdText(view->Wave()));
        return text.str();
    };
    EXPECT_EQ(saveVcd(writes[2], "read.vcd").find("\nx\"\n"), std::string::npos);
    EXPECT_NE(saveVcd(writes[3], "unread.vcd").find("\nx\"\n"), std::string::npos);

    // The Bus log with the read frame drawn, for a person to look at.
    Selected(window, writes[2]);
    QApplication::processEvents();
    const QString path = qEnvironmentVariable("MASTERTEST_BUILD_DIR") + "/tests/bus-log.png";
    const QString own = path + "." + QString::number(QCoreApplication::applicationPid()) + ".png";
    const QImage shot = window->grab().toImage();
    EXPECT_GT(Colours(shot), 2u);
    ASSERT_TRUE(shot.save(own));
    QFile::remove(path);
    EXPECT_TRUE(QFile::rename(own, path));
}

// When the log cannot tell which words were a frame's, none is taken for
// its: a frame looped back never reached the bus; a reset between the write
// and the read emptied the FIFO of its replies.
TEST_F(BusLogWindowTest, AFrameWhoseRepliesCannotBeToldIsDrawnUnknown)
{
    const std::vector<std::string> unknown = {"S", "A0 W", "ACK?", "00", "ACK?", "12", "ACK?", "34", "ACK?", "P"};
    const struct {
        const char *what;
        int between;        // clicked between the write and the read, or 0
        const char *control; // written to the control register before the write
        const char *info;
    } cases[] = {
        {"loopback", 0, "1", "looped back: its words came back, the bus saw none"},
        {"a board reset", ids::kResetBoard, nullptr, "none of its 4 replies read back"},
    };
    StartConsole();
    QWidget *window = PressF2();
    ASSERT_NE(window, nullptr);
    TypeText(ids::kLoopCount, "1");
    TypeText(ids::kMsPerLoop, "1");
    TypeText(ids::kI2cText, "A0\n00\n12\n34");
    Click(ids::kI2cToFrame);
    auto *view = window->findChild<WaveformView *>("BusLogWaveform");
    for (const auto &c : cases) {
        TypeText(ids::kCtrlText, c.control != nullptr ? c.control : "0");
        Click(ids::kCtrlWrite);
        Click(ids::kFifoWrite);
        if (c.between != 0)
            Click(c.between);
        Click(ids::kFifoRead);
        Refresh(window);
        Selected(window, WriteRows(window).back());
        ASSERT_TRUE(view->HasWave()) << c.what;
        EXPECT_EQ(MarkTexts(view->Wave()), unknown) << c.what;
        EXPECT_NE(window->findChild<QLabel *>("BusLogWaveformInfo")->text().toStdString().find(c.info),
                  std::string::npos)
            << c.what;
    }
}

TEST_F(BusLogWindowTest, SaveWaveformWritesTheDrawnFrameAsVcd)
{
    StartConsole();
    QWidget *window = PressF2();
    ASSERT_NE(window, nullptr);
    TypeText(ids::kJtagText, "A5\n3C");
    Click(ids::kTdiToFrame);
    Refresh(window);
    Selected(window, RowOf(window, "TditoDalvo("));
    auto *view = window->findChild<WaveformView *>("BusLogWaveform");
    ASSERT_TRUE(view->HasWave());
    EXPECT_EQ(view->Wave().signals, (std::vector<std::string>{"tck", "tms", "tdi", "tdo"}));
    const std::filesystem::path saved = dir_ / "frame.vcd";
    files_.Answer(saved.string());
    window->findChild<QPushButton *>("BusLogSaveWaveform")->click();
    ASSERT_EQ(files_.Requests().size(), 1u);
    EXPECT_EQ(files_.Requests()[0].kind, testsupport::FileDialogKind::Save);
    EXPECT_EQ(files_.Requests()[0].filters[0].pattern, "*.vcd");
    std::ifstream file(saved);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), decode::VcdText(view->Wave()));
    EXPECT_NE(text.str().find("$var wire 1 # tdi $end"), std::string::npos) << text.str();

    // Cancel writes nothing; a folder that cannot be written is told.
    files_.AnswerCancel();
    window->findChild<QPushButton *>("BusLogSaveWaveform")->click();
    EXPECT_TRUE(boxes_.Texts().empty());
    files_.Answer((dir_ / "no-such-folder" / "frame.vcd").string());
    window->findChild<QPushButton *>("BusLogSaveWaveform")->click();
    ASSERT_EQ(boxes_.Texts().size(), 1u);
    EXPECT_NE(boxes_.Texts()[0].find("The waveform could not be saved to "), std::string::npos) << boxes_.Texts()[0];
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no-such-folder"));
}

TEST_F(BusLogWindowTest, ALongSessionKeepsTheLastCallsOnly)
{
    StartConsole();
    TypeText(ids::kMsPerLoop, "1");
    TypeText(ids::kLoopCount, "1500");
    Click(ids::kFifoWrite);
    ASSERT_EQ(Text(ids::kResetBoard), "Cycle completed   (Reset button)");
    EXPECT_EQ(log_->Count(), BusLog::kCapacity);
    EXPECT_GT(log_->Seen(), 1500u);
    QWidget *window = PressF2();
    ASSERT_NE(window, nullptr);
    const std::string summary = window->findChild<QLabel *>("BusLogSummary")->text().toStdString();
    EXPECT_EQ(summary, std::to_string(log_->Seen()) + " calls, the last 1000 kept");
    ExpectTheLastCallsInOrder();
    window->findChild<QPushButton *>("BusLogClear")->click();
    EXPECT_EQ(log_->Count(), 0u);
    EXPECT_EQ(log_->Seen(), 0u);

    // The entries a Clear left are filled again, oldest first, and shown.
    TypeText(ids::kLoopCount, "3");
    Click(ids::kFifoWrite);
    ASSERT_EQ(log_->Count(), 3u);
    ExpectTheLastCallsInOrder();
    const auto shownWrites = [window] {
        std::size_t writes = 0;
        for (const std::string &row : Rows(window))
            writes += row.find(" | VizuvaduridEmitterFIFOWrite(") != std::string::npos;
        return writes;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownWrites() == 3; }, 2000)) << shownWrites();
    EXPECT_EQ(Rows(window).size(), 3u) << "the rows of the calls cleared are gone";
}

// During a FIFO run the window takes in the new calls only in a pause with
// room for it: at 1 ms a loop none (its paint would hold up the next
// write; the calls come in once the run is over, and meanwhile the count
// alone may show, saying so), at 100 ms as they come.
TEST_F(BusLogWindowTest, DuringARunItTakesInCallsOnlyInPausesWithRoom)
{
    StartConsole();
    QWidget *window = PressF2();
    ASSERT_NE(window, nullptr);
    auto *summary = window->findChild<QLabel *>("BusLogSummary");
    const QAbstractItemModel *rows = Calls(window)->model();
    const auto newestRow = [&] { return rows->index(rows->rowCount() - 1, 0).data().toString().toStdString(); };
    const struct {
        const char *msPerLoop;
        const char *loops;
        std::uint64_t sampledAt; // the write after which the window is looked at
        bool takesIn;
    } cases[] = {
        // One or two refresh ticks in the run, none with room; the log
        // still keeps the call that was newest before it.
        {"1", "900", 880, false},
        {"100", "10", 10, true},
    };
    for (const auto &c : cases) {
        TypeText(ids::kMsPerLoop, c.msPerLoop);
        TypeText(ids::kLoopCount, c.loops);
        Refresh(window);
        const std::string before = newestRow();
        const std::string countBefore = summary->text().toStdString();
        std::string newest;
        std::string count;
        bench::AfterEmitterWrite(c.sampledAt, [&] {
            newest = newestRow();
            count = summary->text().toStdString();
        });
        Click(ids::kFifoWrite);
        ASSERT_EQ(Text(ids::kResetBoard), "Cycle completed   (Reset button)") << c.msPerLoop;
        EXPECT_EQ(newest != before, c.takesIn) << c.msPerLoop << ": " << before << " / " << newest;
        if (!c.takesIn && count != countBefore) {
            EXPECT_NE(count.find("; the list follows when the loop's pauses leave room"), std::string::npos) << count;
        }
        Refresh(window); // every call, once the run is over
        EXPECT_EQ(summary->text().toStdString(), log_->Summary());
    }
}

// Escape in the Bus log closes the Bus log alone, wherever its focus is,
// as the window system hands the key to it; while the key is held, its
// repeats go to the window in front then, the main dialog, which must not
// take them for Cancel. A new press of Escape there is Cancel again.
TEST_F(BusLogWindowTest, EscapeClosesOnlyTheBusLog)
{
    StartConsole();
    for (const char *focus : {"BusLogCalls", "BusLogFilter", "BusLogDetail", "BusLogWaveform", "BusLogClose"}) {
        QPointer<QWidget> window = PressF2();
        ASSERT_NE(window, nullptr) << focus;
        auto *widget = window->findChild<QWidget *>(focus);
        ASSERT_NE(widget, nullptr) << focus;
        widget->setFocus();
        QTest::keyPress(window->windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(window.isNull() || !window->isVisible()) << focus;
        QWidget *dialogFocus = dialog_->Window()->focusWidget();
        ASSERT_NE(dialogFocus, nullptr);
        for (int repeat = 0; repeat < 3; ++repeat) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(dialogFocus, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(dialogFocus, &release);
        }
        EXPECT_FALSE(dialog_->HasEnded()) << focus;
        QTest::keyRelease(dialogFocus, Qt::Key_Escape);
        delete window;
    }
    // The same during a FIFO run: the run goes on to its end (Escape in the
    // main dialog would stop it).
    QPointer<QWidget> window = PressF2();
    ASSERT_NE(window, nullptr);
    TypeText(ids::kMsPerLoop, "1");
    TypeText(ids::kLoopCount, "100");
    QWidget *dialogFocus = dialog_->Window()->focusWidget();
    bench::AfterEmitterWrite(20, [&] {
        QTest::keyPress(window->windowHandle(), Qt::Key_Escape);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(dialogFocus, &press);
    });
    Click(ids::kFifoWrite);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_EQ(Text(ids::kResetBoard), "Cycle completed   (Reset button)");
    EXPECT_FALSE(dialog_->HasEnded());
    QTest::keyRelease(dialogFocus, Qt::Key_Escape);
    delete window;

    // Released and pressed again in the main dialog: Cancel, as ever.
    QTest::keyClick(dialog_->Window()->focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(dialog_->HasEnded());
}

} // namespace
