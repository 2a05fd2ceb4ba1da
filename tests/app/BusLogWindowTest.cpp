// BusLogWindowTest.cpp: F2 on the real main dialog opens the Bus log beside
// it (non-modal, owned by the dialog, one at a time); it lists the session's
// device calls with their decode as the buttons make them, saves them as
// text, keeps a bounded number, and leaves the main dialog as it was.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/BusLog.h"
#include "app/BusLogWindow.h"
#include "app/MasterTestApp.h"
#include "dialog/ControlIds.h"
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
    const std::string text = window->findChild<QPlainTextEdit *>("BusLogText")->toPlainText().toStdString();
    EXPECT_NE(text.find("PlxPciConfigRegisterRead(0x0, 0xA, 0x0, 0x200) = 0x903010B5"), std::string::npos);
    EXPECT_NE(text.find("VizuvaduridInit(card@00:0A/m1, 0x1, card@00:0A) = 0x200 OK"), std::string::npos);
    // The start-up frame's conversion, with what it does on the bus.
    EXPECT_NE(text.find("I2ctoDalvo([A0 00 12], "), std::string::npos);
    EXPECT_NE(text.find("I2C write, 3 bytes: S A0 W ack? 00 ack? 12 ack? P"), std::string::npos);
    // The main dialog is as it was, and keeps the focus where it was.
    EXPECT_EQ(Text(ids::kResetBoard), status);
    EXPECT_EQ(Text(ids::kFrameEdit), frame);
    EXPECT_EQ(dialog_->GetWindowText(), "Dalvo");
    EXPECT_FALSE(dialog_->HasEnded());
    // F2 again raises the same window.
    EXPECT_EQ(PressF2(ids::kFifoWrite), window);
}

TEST_F(BusLogWindowTest, ItOpensOnTheNewestCallFromTheStartOfItsLine)
{
    StartConsole();
    QWidget *window = PressF2();
    ASSERT_NE(window, nullptr);
    auto *text = window->findChild<QPlainTextEdit *>("BusLogText");
    QApplication::processEvents();
    // The start-up frame's conversion is wider than the window: the view
    // must not be scrolled to that line's end.
    ASSERT_GT(text->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(text->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(text->verticalScrollBar()->value(), text->verticalScrollBar()->maximum());
}

TEST_F(BusLogWindowTest, ButtonCallsAppearWithTheirDecode)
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
    QTest::qWait(400); // the window takes in new calls a few times a second
    const std::string text = window->findChild<QPlainTextEdit *>("BusLogText")->toPlainText().toStdString();
    EXPECT_NE(text.find("VizuvaduridEmitterFIFOWrite(card@00:0A/m1, [DA01000A 00000304 "), std::string::npos) << text;
    EXPECT_NE(text.find("words 0-11: I2C write, 4 bytes: S A0 W ack? 00 ack? 12 ack? 34 ack? P; length patch 0x300"),
              std::string::npos);
    EXPECT_NE(text.find("VizuvaduridStatusRead(card@00:0A/m1, 0x401) = 0x200 OK\n"
                        "             401: ACK, receiver 4 words, emitter 0 words"),
              std::string::npos);
    EXPECT_NE(text.find("1C000034 34 ACK\n             FFFFFFFF x 28 empty"), std::string::npos);
    // Calls come in order, each with its time.
    EXPECT_LT(text.find("VizuvaduridEmitterFIFOWrite("), text.find("VizuvaduridStatusRead("));
    EXPECT_LT(text.find("VizuvaduridStatusRead("), text.find("VizuvaduridReceiverFIFORead("));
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
        return window->findChild<QPlainTextEdit *>()->toPlainText().count(QStringLiteral("VizuvaduridEmitterFIFOWrite("));
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownWrites() == 3; }, 2000)) << shownWrites();
}

TEST_F(BusLogWindowTest, EscapeClosesOnlyTheBusLog)
{
    StartConsole();
    QPointer<QWidget> window = PressF2();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window->findChild<QPlainTextEdit *>("BusLogText"), Qt::Key_Escape);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_FALSE(dialog_->HasEnded());
}

} // namespace
