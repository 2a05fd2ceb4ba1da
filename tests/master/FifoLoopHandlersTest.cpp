// FifoLoopHandlersTest.cpp: the FIFO write loop on the real dialog: its counts, its
// Stop, the reset before every loop, inputs changed during a run, the
// buttons and status line in each state, and what never reaches the FIFO.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "board/Boards.h"
#include "devices/PlxApi.h"
#include "dialog/ControlIds.h"
#include "frames/FrameWords.h"
#include "master/FifoLoopHandlers.h"
#include "ops/LoopPacer.h"
#include "platform/dialogs/Wnd.h"
#include "rules/HexText.h"
#include "tests/master/MasterDialogFixture.h"

namespace {

constexpr char kCompleted[] = "Cycle completed   (Reset button)";
constexpr char kWrite[] = "VizuvaduridEmitterFIFOWrite";
constexpr char kReset[] = "PlxPciBoardReset";

using FifoLoopTest = MasterDialogTest;

std::string Interrupted(int loops)
{
    return "Interrupt : " + std::to_string(loops) + " loop(s) completed.";
}

// The journal's rendering of the first `count` frame words.
std::vector<std::uint32_t> FrameWords(int count)
{
    return std::vector<std::uint32_t>(g_frameWords, g_frameWords + count);
}

// The device calls of a run: resets and writes, in order.
std::vector<std::string> ResetsAndWrites(const std::vector<std::string> &functions)
{
    std::vector<std::string> kept;
    for (const std::string &name : functions)
        if (name == kWrite || name == kReset)
            kept.push_back(name);
    return kept;
}

TEST_F(FifoLoopTest, TheLoopCounterGivesTheNumberOfWrites)
{
    Start();
    const int words = dialog_->m_wordsPerBuffer;
    ASSERT_GE(words, 1);

    struct Case {
        const char *count;
        std::size_t writes;
        std::uint32_t loopIndexAfter;
        std::vector<std::string> prompts;
    };
    const Case cases[] = {
        {"1", 1, 2, {}},
        {"3", 3, 4, {}},
        {"2.5", 2, 3, {}},
        // Reported by the exchange, kept in the member: no loop at all.
        {"0.5", 0, 1, {"Please enter a number between 1 and 1000000."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        boxes_.Clear();
        bench::ClearJournal();
        Run(c.count);

        EXPECT_EQ(boxes_.Texts(), c.prompts);
        EXPECT_EQ(Functions(), std::vector<std::string>(c.writes, kWrite));
        for (const bench::Call &write : Calls(kWrite)) {
            EXPECT_EQ(write.args.at(0), "card@00:0A/m1");
            EXPECT_EQ(write.arrays.at(0), FrameWords(words));
        }
        EXPECT_EQ(g_loopIndex, c.loopIndexAfter);
        EXPECT_EQ(Text(ids::kResetBoard), kCompleted);
        EXPECT_TRUE(Enabled(ids::kFifoWrite));
        EXPECT_FALSE(Enabled(ids::kStop));
    }
}

TEST_F(FifoLoopTest, AStopClickAfterWriteKIsSeenTwoLoopsLater)
{
    Start();
    // The click's press goes in the pump of loop k + 1, which still writes;
    // its release reaches Stop in the pump of loop k + 2, which does not.
    for (int k : {1, 4}) {
        SCOPED_TRACE(k);
        bench::ClearJournal();
        bench::AfterEmitterWrite(k, [this] { Click(ids::kStop); });
        Run("10");

        EXPECT_EQ(Writes(), static_cast<std::size_t>(k + 1));
        EXPECT_EQ(g_loopIndex, static_cast<std::uint32_t>(k + 2));
        EXPECT_EQ(g_stopRequested, 1);
        EXPECT_EQ(Text(ids::kCurrentLoop), std::to_string(k + 2));
        EXPECT_EQ(Text(ids::kResetBoard), Interrupted(k + 1));
        EXPECT_TRUE(Enabled(ids::kFifoWrite));
        EXPECT_FALSE(Enabled(ids::kStop));
    }
}

TEST_F(FifoLoopTest, AStopDuringWriteKIsSeenBeforeTheNextWrite)
{
    Start();
    bench::AfterEmitterWrite(3, [this] { dialog_->OnStop(); });
    Run("10");

    EXPECT_EQ(Writes(), 3u);
    EXPECT_EQ(g_loopIndex, 4u);
    // Stop ran while loop 3 was in progress, before its count went up.
    EXPECT_EQ(Text(ids::kResetBoard), Interrupted(2));
}

TEST_F(FifoLoopTest, TheResetComesBeforeEveryLoopIncludingTheStoppedOne)
{
    Start();
    Click(ids::kResetEveryLoop);
    ASSERT_NE(dialog_->m_resetEveryLoop, dlg::FALSE);
    bench::AfterEmitterWrite(2, [this] { Click(ids::kStop); });
    Run("10");

    // Loops 1-3 write; loop 4 sees the stop after its reset.
    EXPECT_EQ(ResetsAndWrites(Functions()),
              (std::vector<std::string>{kReset, kWrite, kReset, kWrite, kReset, kWrite, kReset}));
    for (const bench::Call &reset : Calls(kReset))
        EXPECT_EQ(reset.args.at(0), "card@00:0A");

    Click(ids::kResetEveryLoop);
    ASSERT_EQ(dialog_->m_resetEveryLoop, dlg::FALSE);
    bench::ClearJournal();
    Run("2");
    EXPECT_EQ(ResetsAndWrites(Functions()), (std::vector<std::string>{kWrite, kWrite}));
}

// The order of a loop is reset, pause, write: a card reset before every
// loop has the whole pause to settle, so ms/loop counts from the reset's
// end, not from the previous write. Each call is seen as it ends, through
// the libraries' call observer.
TEST_F(FifoLoopTest, WithTheResetBoxThePauseFromEachResetToItsWriteIsAFullPeriod)
{
    Start();
    Click(ids::kResetEveryLoop);
    ASSERT_NE(dialog_->m_resetEveryLoop, dlg::FALSE);
    SetText(ids::kMsPerLoop, "20");
    using Clock = std::chrono::steady_clock;
    std::vector<std::pair<std::string, Clock::time_point>> ends;
    ends.reserve(64);
    PlxSetCallObserver(
        [](const char *line, void *context) {
            const std::string_view call(line);
            static_cast<decltype(ends) *>(context)->emplace_back(call.substr(0, call.find('(')), Clock::now());
        },
        &ends);
    Run("4");
    PlxSetCallObserver(nullptr, nullptr);

    int pairs = 0;
    for (std::size_t i = 1; i < ends.size(); ++i) {
        if (ends[i].first != kWrite || ends[i - 1].first != kReset)
            continue;
        ++pairs;
        EXPECT_GE(ends[i].second - ends[i - 1].second, std::chrono::milliseconds(20)) << "reset and write " << pairs;
    }
    EXPECT_EQ(pairs, 4);
}

TEST_F(FifoLoopTest, ANewRunAfterAStopStartsAtLoopOne)
{
    Start();
    bench::AfterEmitterWrite(2, [this] { Click(ids::kStop); });
    Run("10");
    ASSERT_EQ(Text(ids::kResetBoard), Interrupted(3));

    std::vector<std::pair<std::uint32_t, std::string>> seen;
    std::function<void()> record = [&] {
        seen.emplace_back(g_loopIndex, Text(ids::kCurrentLoop));
        bench::AfterEmitterWrite(1, record);
    };
    bench::AfterEmitterWrite(1, record);
    bench::ClearJournal();
    Run("2");

    EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, std::string>>{{1, "1"}, {2, "2"}}));
    EXPECT_EQ(Writes(), 2u);
    EXPECT_EQ(Text(ids::kResetBoard), kCompleted);
}

TEST_F(FifoLoopTest, TheButtonsAndTheStatusLineFollowTheRun)
{
    Start();
    // Idle, before any run.
    const std::string startStatus = Text(ids::kResetBoard);
    EXPECT_NE(startStatus, "Reset");
    EXPECT_TRUE(Enabled(ids::kFifoWrite));
    EXPECT_FALSE(Enabled(ids::kStop));

    // Running.
    bool fifoWriteEnabled = true;
    bool stopEnabled = false;
    std::string status;
    std::string loopShown;
    bench::AfterEmitterWrite(2, [&] {
        fifoWriteEnabled = Enabled(ids::kFifoWrite);
        stopEnabled = Enabled(ids::kStop);
        status = Text(ids::kResetBoard);
        loopShown = Text(ids::kCurrentLoop);
    });
    Run("3");
    EXPECT_FALSE(fifoWriteEnabled);
    EXPECT_TRUE(stopEnabled);
    EXPECT_EQ(status, "Reset");
    EXPECT_EQ(loopShown, "2");

    // Completed.
    EXPECT_TRUE(Enabled(ids::kFifoWrite));
    EXPECT_FALSE(Enabled(ids::kStop));
    EXPECT_EQ(Text(ids::kResetBoard), kCompleted);
    EXPECT_EQ(Text(ids::kCurrentLoop), "3");

    // Stopped.
    bench::AfterEmitterWrite(1, [this] { Click(ids::kStop); });
    Run("5");
    EXPECT_TRUE(Enabled(ids::kFifoWrite));
    EXPECT_FALSE(Enabled(ids::kStop));
    EXPECT_EQ(Text(ids::kResetBoard), Interrupted(2));
}

TEST_F(FifoLoopTest, TheResetBoxTickedDuringARunAppliesFromTheNextLoop)
{
    Start();
    // The click's release ticks the box in loop 3's pump, after loop 3's
    // reset time: loop 4 is the first to reset.
    bench::AfterEmitterWrite(1, [this] { Click(ids::kResetEveryLoop); });
    Run("4");

    EXPECT_NE(dialog_->m_resetEveryLoop, dlg::FALSE);
    EXPECT_EQ(ResetsAndWrites(Functions()), (std::vector<std::string>{kWrite, kWrite, kWrite, kReset, kWrite}));
}

TEST_F(FifoLoopTest, AToggleFromTheBusDuringARunStopsTheResets)
{
    Start();
    Click(ids::kResetEveryLoop);
    ASSERT_NE(dialog_->m_resetEveryLoop, dlg::FALSE);
    bench::ClearJournal();
    QWidget *box = Item(ids::kResetEveryLoop);
    // As a screen reader or a driver on the accessibility bus toggles it:
    // the action answers in loop 3's pump and acts in loop 4's, after loop
    // 4's reset, as a click's release would.
    AtPumpOfLoop(3, [box] {
        QAccessible::queryAccessibleInterface(box)->actionInterface()->doAction(
            QAccessibleActionInterface::toggleAction());
    });
    Run("5");

    EXPECT_FALSE(QAccessible::queryAccessibleInterface(box)->state().checked);
    EXPECT_EQ(dialog_->m_resetEveryLoop, dlg::FALSE) << "what the box shows is what the loop does";
    EXPECT_EQ(ResetsAndWrites(Functions()),
              (std::vector<std::string>{kReset, kWrite, kReset, kWrite, kReset, kWrite, kReset, kWrite, kWrite}));
}

TEST_F(FifoLoopTest, ALoopCounterTakenDuringARunEndsItAtTheNewCount)
{
    Start();
    // Any handler's exchange takes the loop counter in: here the control
    // value's change handler.
    bench::AfterEmitterWrite(1, [this] {
        SetText(ids::kLoopCount, "2");
        SetText(ids::kCtrlText, "1");
    });
    Run("10");

    EXPECT_EQ(dialog_->m_loopCount, 2.0);
    EXPECT_EQ(Writes(), 2u);
    EXPECT_EQ(g_loopIndex, 3u);
    EXPECT_EQ(Text(ids::kResetBoard), kCompleted);
}

TEST_F(FifoLoopTest, AClickDuringARunIsHandledBetweenTwoWrites)
{
    Start();
    // The status read's press goes in loop 2's pump, its release (the
    // click) in loop 3's: between writes 2 and 3.
    bench::AfterEmitterWrite(1, [this] { Click(ids::kStatusRead); });
    Run("4");

    std::vector<std::string> calls;
    for (const std::string &name : Functions())
        if (name == kWrite || name == "VizuvaduridStatusRead")
            calls.push_back(name);
    EXPECT_EQ(calls, (std::vector<std::string>{kWrite, kWrite, "VizuvaduridStatusRead", kWrite, kWrite}));
    EXPECT_EQ(Text(ids::kResetBoard), kCompleted);
}

TEST_F(FifoLoopTest, MsPerLoopChangedDuringARunAppliesFromTheNextWrite)
{
    Start();
    using Clock = std::chrono::steady_clock;
    Clock::time_point changed;
    Clock::time_point nextWrite;
    bench::AfterEmitterWrite(1, [&] {
        SetText(ids::kMsPerLoop, "300");
        changed = Clock::now();
        bench::AfterEmitterWrite(1, [&] { nextWrite = Clock::now(); });
    });
    Run("2");

    EXPECT_EQ(g_loopDelayMs, 300u);
    EXPECT_EQ(Writes(), 2u);
    // A sleep never ends early: the next write came after the new pause.
    EXPECT_GE(nextWrite - changed, std::chrono::milliseconds(300));
}

TEST_F(FifoLoopTest, WordsPerBufferChangedDuringARunAppliesFromTheNextWrite)
{
    Start();
    const int words = dialog_->m_wordsPerBuffer;
    ASSERT_GT(words, 3);
    bench::AfterEmitterWrite(1, [this] { SetText(ids::kWordsPerBuffer, "3"); });
    Run("2");

    const std::vector<bench::Call> writes = Calls(kWrite);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].arrays.at(0), FrameWords(words));
    EXPECT_EQ(writes[1].arrays.at(0), FrameWords(3));
    EXPECT_EQ(writes[1].args.at(2), "0x3");
}

TEST_F(FifoLoopTest, AWordCountOutsideTheBufferStartsNoRun)
{
    Start();
    for (const char *typed : {"0", "257", "300"}) {
        SCOPED_TRACE(typed);
        TypeText(ids::kWordsPerBuffer, typed);
        ASSERT_EQ(dialog_->m_wordsPerBuffer, std::stoi(typed));
        bench::ClearJournal();
        boxes_.Clear();
        Run("3");

        EXPECT_EQ(Functions(), std::vector<std::string>{});
        EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Please enter an integer between 1 and 256."});
        EXPECT_EQ(Text(ids::kResetBoard), "No run: words/buffer must be 1 to 256");
        EXPECT_EQ(g_loopIndex, 0u);
        EXPECT_TRUE(Enabled(ids::kFifoWrite));
        EXPECT_FALSE(Enabled(ids::kStop));
    }
}

TEST_F(FifoLoopTest, AWordCountOutsideTheBufferDuringARunSkipsItsWrites)
{
    Start();
    std::string statusWhileSkipping;
    std::string statusAfterResuming;
    bench::AfterEmitterWrite(1, [&] {
        SetText(ids::kWordsPerBuffer, "300"); // prompted, and kept in the member
        AtPumpOfLoop(3, [&] {
            statusWhileSkipping = Text(ids::kResetBoard);
            SetText(ids::kWordsPerBuffer, "2");
            bench::AfterEmitterWrite(1, [&] { statusAfterResuming = Text(ids::kResetBoard); });
        });
    });
    Run("4");

    // Loop 2 made no write; loops 3 and 4 wrote the new count.
    std::vector<std::string> counts;
    for (const bench::Call &write : Calls(kWrite))
        counts.push_back(write.args.at(2));
    EXPECT_EQ(counts, (std::vector<std::string>{"0xC", "0x2", "0x2"}));
    EXPECT_EQ(statusWhileSkipping, "No write: words/buffer must be 1 to 256");
    EXPECT_EQ(statusAfterResuming, "Reset");
    EXPECT_EQ(g_loopIndex, 5u);
    EXPECT_EQ(Text(ids::kResetBoard), kCompleted);
}

TEST_F(FifoLoopTest, ACardThatWasNeverOpenedStartsNoRun)
{
    Start("sim:0/0a!open");
    Click(ids::kResetEveryLoop);
    Run("3");

    EXPECT_EQ(Functions(), std::vector<std::string>{});
    EXPECT_EQ(Text(ids::kResetBoard), "No run: the selected board is not open");
    EXPECT_TRUE(Enabled(ids::kFifoWrite));
    EXPECT_FALSE(Enabled(ids::kStop));
}

TEST_F(FifoLoopTest, SwitchingToACardThatWasNeverOpenedSkipsItsResetsAndWrites)
{
    // Two cards; the one at slot 0a fails to open. Start-up selects 0b.
    Start("sim:0/0a!open,0/0b");
    ASSERT_TRUE(SelectedOpenCard().has_value());
    Click(ids::kResetEveryLoop);
    const dlg::ComboBoxCtrl combo(dialog_->GetDlgItem(ids::kBoardCombo).Widget());
    const auto select = [&](const char *name) {
        ASSERT_GE(combo.SelectString(name), 0) << name;
        dialog_->OnCloseupBoardCombo();
    };

    std::string statusWhileSkipping;
    bench::AfterEmitterWrite(1, [&] {
        select("Slot 0a  Bus 00");
        AtPumpOfLoop(3, [&] {
            statusWhileSkipping = Text(ids::kResetBoard);
            select("Slot 0b  Bus 00");
        });
    });
    Run("3");

    // Loop 1 on 0b; loop 2 on 0a, which was never opened: nothing; loop 3 on
    // 0b again (the switch came in its pump, after its reset time).
    EXPECT_EQ(ResetsAndWrites(Functions()), (std::vector<std::string>{kReset, kWrite, kWrite}));
    for (const bench::Call &write : Calls(kWrite))
        EXPECT_EQ(write.args.at(0), "card@00:0B/m1");
    EXPECT_EQ(statusWhileSkipping, "No write: the selected board is not open");
    EXPECT_EQ(Text(ids::kResetBoard), kCompleted);
}

TEST_F(FifoLoopTest, AHandlerThatTakesMillisecondsNeverShortensTheGapBetweenWrites)
{
    Start();
    SetText(ids::kMsPerLoop, "2");
    ASSERT_EQ(g_loopDelayMs, 2u);

    // A handler dispatched by the pump of every loop takes, in turn, nothing,
    // longer than the period, most of it, and a little of it.
    const std::chrono::microseconds handlerTimes[] = {
        std::chrono::microseconds(0), std::chrono::microseconds(5000), std::chrono::microseconds(0),
        std::chrono::microseconds(1500), std::chrono::microseconds(500)};
    std::uint32_t lastLoopHandled = 0;
    QTimer slowHandler;
    QObject::connect(&slowHandler, &QTimer::timeout, [&] {
        if (g_loopIndex == lastLoopHandled)
            return;
        lastLoopHandled = g_loopIndex;
        std::this_thread::sleep_for(handlerTimes[g_loopIndex % std::size(handlerTimes)]);
    });
    slowHandler.start(0);

    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> writes;
    writes.reserve(20);
    // The clock is read last: the callback runs inside the write, and the
    // gap that counts ends with the write.
    std::function<void()> stamp = [&] {
        bench::AfterEmitterWrite(1, stamp);
        writes.push_back(Clock::now());
    };
    bench::AfterEmitterWrite(1, stamp);
    Run("20");
    slowHandler.stop();

    ASSERT_EQ(writes.size(), 20u);
    EXPECT_EQ(lastLoopHandled, 20u) << "the handler ran in every loop";
    // No write follows a late one back to back: every gap is a full period.
    for (std::size_t i = 1; i < writes.size(); ++i)
        EXPECT_GE(writes[i] - writes[i - 1], std::chrono::milliseconds(2)) << "between writes " << i << " and " << i + 1;
}

TEST(LoopSleepTest, APauseIsBoundedByTheLongestMsPerLoop)
{
    constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 0}, {1, 1}, {100, 100}, {5000, 5000}, {5001, 5000}, {kMax, 5000},
    };
    for (const auto &[delay, pause] : cases)
        EXPECT_EQ(LoopSleepMs(delay), pause) << delay;
}

TEST_F(FifoLoopTest, AHugeMsPerLoopStillLetsTheRunEnd)
{
    Start();
    // The exchange reports the value and keeps it; it still becomes the delay.
    SetText(ids::kMsPerLoop, "4294967295");
    ASSERT_EQ(boxes_.Texts(), std::vector<std::string>{"Please enter an integer between 1 and 5000."});
    ASSERT_EQ(g_loopDelayMs, 4294967295u);
    boxes_.Clear();

    const auto start = std::chrono::steady_clock::now();
    Run("1");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kMaxMsPerLoop));
    EXPECT_EQ(Writes(), 1u);
    EXPECT_EQ(Text(ids::kResetBoard), kCompleted);
}

} // namespace
