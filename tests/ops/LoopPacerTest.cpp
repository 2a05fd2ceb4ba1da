// LoopPacerTest.cpp: the loop's pacing without Qt: no gap between the ends
// of two writes is below ms, whatever the loop did in between, a pause
// after a reset lasts ms to the write, a late pause is never followed by
// one that catches up, the wake margin keeps its bounds, pauses that end
// late all the same stop the wait on the clock for a while, a signal does not
// cut a pause short, the wake leaves room for the warm-up, and the run's
// timer slack is put back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "ops/LoopPacer.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Keeps the thread busy for `duration`, as a loop's repaint and pump do.
void Work(Clock::duration duration)
{
    const Clock::time_point end = Clock::now() + duration;
    while (Clock::now() < end) {
    }
}

// `loops` pauses of `ms`, each after `work`, each followed by a "write"
// that keeps the thread busy for `write` and then WriteEnded, as the
// console's loop does, so the next pause counts from the write's end and
// may end early by a bound on the next write. Returns the shortest gap
// between the ends of two writes.
Clock::duration ShortestGap(std::uint32_t ms, Clock::duration work, int loops,
                            Clock::duration write = microseconds(20))
{
    LoopPacer pacer;
    Clock::time_point previous = Clock::now();
    pacer.Start();
    Clock::duration shortest = Clock::duration::max();
    for (int loop = 0; loop < loops; ++loop) {
        Work(work);
        pacer.Pause(ms);
        Work(write);
        const Clock::time_point end = Clock::now();
        pacer.WriteEnded();
        shortest = std::min(shortest, end - previous);
        previous = end;
    }
    return shortest;
}

// A reset before every loop starts the period (Start): its pause lasts
// ms/loop to the write's start, even once the writes let a pause after a
// write end early.
TEST(LoopPacerTest, APauseAfterAResetLastsMsToTheWritesStart)
{
    LoopPacer pacer;
    pacer.Start();
    for (int loop = 0; loop < 20; ++loop) {
        pacer.Pause(2);
        Work(microseconds(300)); // a long write: the bound is 150 us
        pacer.WriteEnded();
    }
    for (int loop = 0; loop < 5; ++loop) {
        // The reset ended: its end is read before the pacer takes it, so a
        // preemption between the two can only lengthen the pause measured.
        const Clock::time_point resetEnd = Clock::now();
        pacer.Start();
        pacer.Pause(2);
        EXPECT_GE(Clock::now() - resetEnd, milliseconds(2)) << "loop " << loop;
        Work(microseconds(300));
        pacer.WriteEnded();
    }
}

// The margin before the deadline stays within its bounds, whatever the
// wakes were: at most an eighth of the pause, 100 to 300 us, far below a
// scheduler slice.
TEST(LoopPacerTest, TheWakeMarginStaysWithinItsBound)
{
    LoopPacer pacer;
    const struct {
        std::uint32_t ms;
        long boundNs;
    } cases[] = {{1, 125'000}, {2, 250'000}, {10, 300'000}, {100, 300'000}, {20, 300'000}};
    for (const auto &c : cases) {
        EXPECT_EQ(pacer.MarginNs(c.ms), c.boundNs) << c.ms << " ms, before any wake";
        pacer.Start();
        for (int loop = 0; loop < 3; ++loop)
            pacer.Pause(c.ms);
        EXPECT_LE(pacer.MarginNs(c.ms), c.boundNs) << c.ms << " ms";
        EXPECT_GE(pacer.MarginNs(c.ms), 20'000) << c.ms << " ms";
    }
}

// The sleep ends early enough for the warm-up after it: the margin grows
// to cover what the wake and the warm-up took, within its bound, and the
// pause still lasts ms.
TEST(LoopPacerTest, TheWakeMarginCoversTheWarmUp)
{
    LoopPacer pacer;
    int warmUps = 0;
    for (int loop = 0; loop < 5; ++loop) {
        // Read before the period begins, so that only the pause is measured.
        const Clock::time_point start = Clock::now();
        pacer.Start();
        pacer.Pause(10, [&] {
            ++warmUps;
            Work(microseconds(150));
        });
        EXPECT_GE(Clock::now() - start, milliseconds(10)) << "loop " << loop;
    }
    EXPECT_GE(warmUps, 1) << "a wake past the deadline leaves no time for it";
    EXPECT_GE(pacer.MarginNs(10), 150'000);
    EXPECT_LE(pacer.MarginNs(10), 300'000);
}

// Pauses that end late although they wait on the clock (here a warm-up
// longer than any margin, as a preempted wait is) stop the wait: the pacer
// sleeps to the deadline, without a warm-up, for 16 pauses, then tries the
// clock again; a try that fails at once makes the next sleeping run twice
// as long. Every pause still lasts ms.
TEST(LoopPacerTest, PausesThatEndLateStopTheWaitOnTheClockForAWhile)
{
    LoopPacer pacer;
    int warmUps = 0;
    const auto pause = [&] {
        const Clock::time_point start = Clock::now();
        pacer.Start();
        pacer.Pause(2, [&] {
            ++warmUps;
            Work(microseconds(800)); // past the deadline: at most 250 us of margin
        });
        return Clock::now() - start;
    };
    // Pauses: late ones until the wait stops, the sleeping run, the try.
    const struct {
        int pauses;
        int warmUps;
        bool waitsAfter;
    } steps[] = {{4, 4, false}, {16, 0, true}, {4, 4, false}, {31, 0, false}, {1, 0, true}};
    for (const auto &step : steps) {
        warmUps = 0;
        for (int i = 0; i < step.pauses; ++i)
            EXPECT_GE(pause(), milliseconds(2));
        // A wake already past the deadline (a busy machine) has no time
        // for the warm-up: a sleeping run has none at all.
        if (step.warmUps == 0)
            EXPECT_EQ(warmUps, 0) << step.pauses << " pauses";
        else
            EXPECT_LE(warmUps, step.warmUps) << step.pauses << " pauses";
        EXPECT_EQ(pacer.WaitsOnTheClock(), step.waitsAfter) << step.pauses << " pauses";
    }
}

// The writes after plain sleeps run cold and slow, those after the wait on
// the clock warm and fast: when the wait comes back, the early end must not
// be taken from the slow writes, or the gap to a fast one falls below ms.
TEST(LoopPacerTest, NoGapFallsBelowMsWhenTheWaitOnTheClockComesBack)
{
    LoopPacer pacer;
    // Pauses that end late, with no write after them: the pacer sleeps
    // plainly from here on, for a while. (On a busy machine a pause may
    // begin past its wake, which says nothing of the wakes: a few more.)
    for (int loop = 0; loop < 40 && pacer.WaitsOnTheClock(); ++loop) {
        pacer.Start();
        pacer.Pause(2, [] { Work(microseconds(800)); });
    }
    if (pacer.WaitsOnTheClock())
        GTEST_SKIP() << "no pause slept before its warm-up: the machine is too busy for this case";
    bool warmed = false;
    int fastWrites = 0;
    Clock::time_point previous{};
    Clock::duration shortest = Clock::duration::max();
    pacer.Start();
    for (int loop = 0; loop < 30; ++loop) {
        pacer.Pause(2, [&] { warmed = true; });
        Work(warmed ? microseconds(5) : microseconds(400));
        fastWrites += warmed ? 1 : 0;
        warmed = false;
        const Clock::time_point end = Clock::now();
        pacer.WriteEnded();
        if (loop > 0)
            shortest = std::min(shortest, end - previous);
        previous = end;
    }
    EXPECT_GE(shortest, milliseconds(2));
    if (fastWrites <= 4)
        GTEST_SKIP() << "the wait on the clock did not come back for long: the machine is too busy for this case";
}

// Writes after pauses begun past their deadline (no time for the warm-up)
// run cold and slow; the first warmed write after them is fast: the early
// end must not come from the cold ones, or that gap falls below ms.
TEST(LoopPacerTest, NoGapFallsBelowMsAfterWritesThatHadNoWarmUp)
{
    LoopPacer pacer;
    pacer.Start();
    bool warmed = false;
    Clock::time_point previous{};
    for (int loop = 0; loop < 6; ++loop) {
        if (loop > 0)
            Work(milliseconds(2) + microseconds(300)); // the pause begins past its deadline
        warmed = false;
        pacer.Pause(2, [&] { warmed = true; });
        Work(microseconds(400));
        previous = Clock::now();
        pacer.WriteEnded();
    }
    ASSERT_FALSE(warmed) << "a pause begun past its deadline warmed the write up";
    ASSERT_TRUE(pacer.WaitsOnTheClock());
    // Until a pause warms the write up (a busy machine may wake one past
    // its deadline too): no gap below ms on the way.
    for (int loop = 0; loop < 20 && !warmed; ++loop) {
        pacer.Pause(2, [&] { warmed = true; });
        Work(warmed ? microseconds(5) : microseconds(400));
        const Clock::time_point end = Clock::now();
        EXPECT_GE(end - previous, milliseconds(2)) << "loop " << loop;
        previous = end;
        pacer.WriteEnded();
    }
    if (!warmed)
        GTEST_SKIP() << "no pause woke ahead of its deadline: the machine is too busy for this case";
}

TEST(LoopPacerTest, APauseEndsNoEarlierThanMsAfterThePreviousWrite)
{
    // Work inside the period of every size up to beyond it.
    const struct {
        std::uint32_t ms;
        microseconds work;
    } cases[] = {
        {0, microseconds(0)}, {1, microseconds(0)},   {1, microseconds(300)},
        {1, microseconds(990)}, {2, microseconds(1500)}, {1, microseconds(2500)},
    };
    for (const auto &c : cases)
        EXPECT_GE(ShortestGap(c.ms, c.work, 40), milliseconds(c.ms))
            << c.ms << " ms, " << c.work.count() << " us of work";
}

// Without Start between them, a pause counts from the previous one's
// return: after a late pause the next one still lasts ms. Catching up with
// the late period would end it early.
TEST(LoopPacerTest, APauseAfterALateOneStillLastsMs)
{
    LoopPacer pacer;
    pacer.Start();
    std::this_thread::sleep_for(milliseconds(15)); // the loop was held up
    const Clock::time_point beforeLatePause = Clock::now();
    pacer.Pause(10); // already late: returns at once
    pacer.Pause(10);
    EXPECT_GE(Clock::now() - beforeLatePause, milliseconds(10)) << "caught up with the late period";
}

void IgnoreAlarm(int) {}

TEST(LoopPacerTest, ASignalDoesNotCutAPauseShort)
{
    // An alarm every 200 us, without SA_RESTART: each one ends the sleep
    // with EINTR.
    struct sigaction action {};
    action.sa_handler = IgnoreAlarm;
    struct sigaction previousAction {};
    ASSERT_EQ(sigaction(SIGALRM, &action, &previousAction), 0);
    const itimerval every200us{{0, 200}, {0, 200}};
    ASSERT_EQ(setitimer(ITIMER_REAL, &every200us, nullptr), 0);

    const Clock::duration shortest = ShortestGap(5, Clock::duration::zero(), 5);

    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previousAction, nullptr);
    EXPECT_GE(shortest, milliseconds(5));
}

TEST(FineTimerSlackTest, TheSlackIsFineWhileItLivesAndRestoredAfter)
{
    prctl(PR_SET_TIMERSLACK, 50'000, 0, 0, 0);
    {
        const FineTimerSlack slack;
        EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 1);
    }
    EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 50'000);
}

} // namespace
