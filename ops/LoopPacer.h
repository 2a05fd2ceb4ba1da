// LoopPacer.h: the pause of a timed write loop, counted from the previous
// write on the monotonic clock, and the fine timer slack such a loop runs
// with. No Qt: the console's FIFO loop and the command-line tool share it.
#pragma once

#include <time.h>

#include <cstdint>

// The largest ms/loop the console's field accepts and the command-line tool
// takes, and the longest pause a loop makes.
constexpr std::uint32_t kMaxMsPerLoop = 5000;

// The pause of one loop for a delay of `delayMs`. A larger delay (the
// exchange keeps a rejected value) would freeze the window for up to 49
// days, with no way to reach Stop.
constexpr std::uint32_t LoopSleepMs(std::uint32_t delayMs)
{
    return delayMs < kMaxMsPerLoop ? delayMs : kMaxMsPerLoop;
}

// Paces a loop that makes one write per period. Each pause ends at an
// absolute deadline, ms after the moment the period began, so whatever the
// loop does between two writes falls inside the pause instead of adding to
// it. No pause ends before its deadline, and there is no catching up: a pause
// that ends late starts the next period from its own end. Allocation-free.
class LoopPacer {
public:
    // A period begins now: the next pause ends ms/loop from here. Called when
    // the run's first loop begins; a loop may also call it right after each
    // write, so that the next gap is counted from the write's end and a write
    // that took longer than the one before never shortens it.
    void Start();
    // Returns ms after the previous Pause's return (or Start), never earlier;
    // a late wake starts the next period from its own return. The thread
    // sleeps to a little before the deadline and waits out the rest on the
    // clock, so that it returns within about a microsecond of it.
    void Pause(std::uint32_t ms);

private:
    timespec m_periodStart{};
};

// Lowers the thread's timer slack to 1 ns while it lives, so that a sleep
// ends on time instead of up to 50 us late (the default slack); puts the
// previous slack back afterwards.
class FineTimerSlack {
public:
    FineTimerSlack();
    ~FineTimerSlack();
    FineTimerSlack(const FineTimerSlack &) = delete;
    FineTimerSlack &operator=(const FineTimerSlack &) = delete;

private:
    int m_previous;
};
