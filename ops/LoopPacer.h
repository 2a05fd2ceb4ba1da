// LoopPacer.h: the pause of a timed write loop, counted from the previous
// write (or reset) on the monotonic clock, and the fine timer slack such a
// loop runs with. No Qt: the console's FIFO loop and the command-line tool share it.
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
//
// The thread sleeps to a margin before the deadline, warms the write up and
// waits out the rest on the clock. The margin follows how long after the
// wake the recent warm-ups of pauses of this length ended (a deep sleep
// wakes later), within a bound that grows with the pause and stays far
// below a scheduler slice; a pause of another length starts again from the
// bound. When recent pauses ended late all the same (a busy machine wakes
// the thread late, or takes the core from it while it waits on the
// clock), the pacer sleeps to the deadline itself for a while, as a bare
// absolute sleep does, and then tries the wait on the clock again; each
// try that fails soon makes the next while twice as long.
class LoopPacer {
public:
    // A period begins now: the next pause ends ms/loop from here, however
    // long the write after it takes. Called when the run's first loop
    // begins, and at the end of a reset, whose pause must last ms/loop to
    // the write's start.
    void Start();
    // A write ended now: the next period counts from here. The gap that
    // counts ends with the next write's end, so the next pause may end
    // early by a safe bound on that write's own duration: half the shortest
    // write after pauses of the same length, once there were a few.
    void WriteEnded();

    // Returns ms after the previous Start, WriteEnded or Pause, never
    // earlier (less the bound on the write, after a WriteEnded); a late wake
    // starts the next period from its own return. Once the sleep is over,
    // before the wait on the clock, `warm` runs, if there is time: it brings
    // the write's code and data into the caches, and must touch no register
    // and record nothing.
    template <typename Warm>
    void Pause(std::uint32_t ms, Warm &&warm)
    {
        const timespec deadline = Sleep(ms);
        if (m_spinPause) {
            if (Ahead(deadline))
                warm();
            Woke();
        }
        WaitUntil(deadline);
    }
    void Pause(std::uint32_t ms)
    {
        Pause(ms, [] {});
    }

    // How long before the deadline a pause of `ms` ends its sleep, from the
    // wakes and warm-ups measured so far, while the pacer waits on the clock.
    long MarginNs(std::uint32_t ms) const;
    // Whether the next pause waits out its margin on the clock (and warms
    // the write up), or sleeps to its deadline.
    bool WaitsOnTheClock() const { return m_plainLeft == 0; }

private:
    static constexpr int kRecent = 16; // wakes remembered

    timespec Sleep(std::uint32_t ms);
    // Keeps how long after the sleep's end (the warm-up included) this is.
    void Woke();
    static bool Ahead(const timespec &deadline);
    void WaitUntil(const timespec &deadline);

    timespec m_periodStart{};
    timespec m_pauseEnd{};
    bool m_afterWrite = false; // the period began with a write's end
    bool m_paused = false;     // a pause ended since the last Start

    // Keeps whether the pause that just ended was late, and whether the
    // wait on the clock still pays.
    void Ended(const timespec &deadline, const timespec &end);

    // When the sleep of the pause under way was to end; whether it slept;
    // whether it waits out a margin on the clock.
    timespec m_wake{};
    bool m_slept = false;
    bool m_spinPause = true;

    // The pauses with a wait on the clock that ended late, one bit each,
    // the latest in bit 0; how many such pauses in a row so far. While
    // m_plainLeft > 0 pauses sleep to the deadline; m_plainRun is how many
    // the next while of them lasts.
    std::uint32_t m_lateEnds = 0;
    int m_spinPauses = 0;
    int m_plainLeft = 0;
    int m_plainRun = 0;
    // How late the recent warm-ups after sleeps of m_lateMs ended, in ns.
    std::uint32_t m_lateMs = 0;
    long m_late[kRecent] = {};
    int m_lateCount = 0;
    int m_lateNext = 0;

    // The shortest of the writes after pauses of m_writeMs, from a pause's
    // end to WriteEnded, and how many there were (up to the number the
    // early end waits for); m_pauseMs is the length of the last pause.
    static constexpr int kWritesBeforeEarly = 4;
    std::uint32_t m_pauseMs = 0;
    std::uint32_t m_writeMs = 0;
    long m_shortestWrite = 0;
    int m_writes = 0;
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
