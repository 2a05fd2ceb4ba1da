// LoopPacerTest.cpp: the loop's pacing without Qt: no pause ends before
// ms after the previous write, whatever the loop did in between, a late
// pause is never followed by one that catches up, a signal does not cut a
// pause short, and the run's timer slack is put back.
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

// `loops` pauses of `ms`, each after `work`; each "write" (here, reading the
// clock) is followed by Start, as the console's loop does, so the next
// pause counts from it. Returns the shortest gap between two writes.
Clock::duration ShortestGap(std::uint32_t ms, Clock::duration work, int loops)
{
    LoopPacer pacer;
    Clock::time_point previous = Clock::now();
    pacer.Start();
    Clock::duration shortest = Clock::duration::max();
    for (int loop = 0; loop < loops; ++loop) {
        Work(work);
        pacer.Pause(ms);
        const Clock::time_point write = Clock::now();
        pacer.Start();
        shortest = std::min(shortest, write - previous);
        previous = write;
    }
    return shortest;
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
        EXPECT_GE(ShortestGap(c.ms, c.work, 20), milliseconds(c.ms))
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
