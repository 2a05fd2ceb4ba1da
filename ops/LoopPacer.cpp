// LoopPacer.cpp: the absolute-deadline pause of a timed write loop, with its
// wake margin taken from the wakes measured.
#include "ops/LoopPacer.h"

#include <sys/prctl.h>

#include <algorithm>
#include <bit>
#include <cerrno>

namespace {

constexpr long kNsPerSecond = 1'000'000'000;
constexpr long kNsPerMs = 1'000'000;
// Even a wake right on time needs a moment on the clock.
constexpr long kMinMarginNs = 20'000;
// Above the latest recent wake and warm-up, for one a little later still.
constexpr long kHeadroomNs = 15'000;
// The margin never exceeds an eighth of the pause (at 1 ms: the 125 us of
// an eighth of a core), and neither 100 us below nor 300 us above that: a
// longer pause sleeps deeper and wakes later (on this kind of machine about
// 60 us late at 1 ms, 120 to 185 us at 10 and 100 ms), and a wake later
// than the bound is one the machine could not have kept anyway. 300 us is
// a tenth of a scheduler slice (3 ms on 8 cores or more): a thread that
// waits on the clock longer is the one a busy machine preempts.
constexpr long kMarginFloorNs = 100'000;
constexpr long kMarginCeilingNs = 300'000;

// A pause that waits on the clock ends within a few microseconds of its
// deadline; one that ends later than this did not gain by the wait.
constexpr long kLateEndNs = 50'000;
// Of the last 16 such pauses, this many late say the wait does not pay.
constexpr int kLateEndsToStop = 4;
constexpr std::uint32_t kLateEndsKept = 0xFFFF;
// Then the pauses sleep to the deadline: 16 of them, twice as many each
// time the wait on the clock fails again within 64 pauses of its return,
// up to 1024.
constexpr int kFirstPlainRun = 16;
constexpr int kLongestPlainRun = 1024;
constexpr int kSpinPausesThatPaid = 64;

long MarginBoundNs(std::uint32_t ms)
{
    return std::clamp(static_cast<long>(ms) * kNsPerMs / 8, kMarginFloorNs, kMarginCeilingNs);
}

timespec Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec Plus(timespec at, long long ns)
{
    const long long total = static_cast<long long>(at.tv_nsec) + ns;
    at.tv_sec += static_cast<time_t>(total / kNsPerSecond);
    at.tv_nsec = static_cast<long>(total % kNsPerSecond);
    if (at.tv_nsec < 0) {
        at.tv_nsec += kNsPerSecond;
        --at.tv_sec;
    }
    return at;
}

long long NsBetween(const timespec &from, const timespec &to)
{
    return static_cast<long long>(to.tv_sec - from.tv_sec) * kNsPerSecond + (to.tv_nsec - from.tv_nsec);
}

bool Before(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

} // namespace

void LoopPacer::Start()
{
    m_periodStart = Now();
    m_afterWrite = false;
    m_paused = false;
}

void LoopPacer::WriteEnded()
{
    const timespec now = Now();
    if (m_paused) {
        if (m_pauseMs != m_writeMs) {
            m_writeMs = m_pauseMs;
            m_writes = 0;
        }
        const long took = static_cast<long>(std::min<long long>(NsBetween(m_pauseEnd, now), kNsPerSecond));
        m_shortestWrite = m_writes == 0 ? took : std::min(m_shortestWrite, took);
        m_writes = std::min(m_writes + 1, kWritesBeforeEarly);
    }
    m_periodStart = now;
    m_afterWrite = true;
    m_paused = false;
}

long LoopPacer::MarginNs(std::uint32_t ms) const
{
    const long bound = MarginBoundNs(ms);
    if (ms != m_lateMs || m_lateCount == 0)
        return bound;
    const long latest = *std::max_element(m_late, m_late + m_lateCount);
    return std::clamp(latest + latest / 4 + kHeadroomNs, kMinMarginNs, bound);
}

timespec LoopPacer::Sleep(std::uint32_t ms)
{
    // Half the shortest write after pauses of this length, once there were
    // enough of them: the same write runs several times faster with warm
    // caches than after a long sleep, so the writes after pauses of another
    // length say nothing, and neither does a single one. Only a pause that
    // waits on the clock ends early: after a plain sleep the write runs
    // cold, its time varies too much for a bound, and the wake is later
    // than the bound anyway.
    m_spinPause = WaitsOnTheClock();
    long long early = 0;
    if (m_spinPause && m_afterWrite && m_writes == kWritesBeforeEarly && ms == m_writeMs)
        early = std::min<long long>(m_shortestWrite / 2, static_cast<long long>(ms) * kNsPerMs / 2);
    m_pauseMs = ms;
    const timespec deadline = Plus(m_periodStart, static_cast<long long>(ms) * kNsPerMs - early);
    const long margin = m_spinPause ? MarginNs(ms) : 0;
    m_wake = Plus(deadline, -margin);
    m_slept = Before(Now(), m_wake);
    if (m_slept) {
        // A signal ends the sleep early; the deadline is absolute, so the
        // same call simply goes on.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &m_wake, nullptr) == EINTR) {
        }
        if (m_spinPause && ms != m_lateMs) {
            m_lateMs = ms;
            m_lateCount = 0;
            m_lateNext = 0;
        }
    }
    return deadline;
}

void LoopPacer::Woke()
{
    if (!m_slept)
        return;
    m_late[m_lateNext] = static_cast<long>(std::clamp<long long>(NsBetween(m_wake, Now()), 0, kNsPerSecond));
    m_lateNext = (m_lateNext + 1) % kRecent;
    m_lateCount = std::min(m_lateCount + 1, kRecent);
}

bool LoopPacer::Ahead(const timespec &deadline)
{
    return Before(Now(), deadline);
}

void LoopPacer::WaitUntil(const timespec &deadline)
{
    timespec now = Now();
    while (Before(now, deadline))
        now = Now();
    Ended(deadline, now);
    m_pauseEnd = now;
    m_periodStart = now;
    m_afterWrite = false;
    m_paused = true;
}

void LoopPacer::Ended(const timespec &deadline, const timespec &end)
{
    if (!m_spinPause) {
        if (--m_plainLeft == 0) {
            // The wait on the clock again, from a margin measured afresh;
            // the writes after it, warmed up, run faster than those after
            // a plain sleep: the early end waits for a few of them again.
            m_lateEnds = 0;
            m_spinPauses = 0;
            m_lateCount = 0;
            m_lateNext = 0;
            m_writes = 0;
        }
        return;
    }
    // A pause begun too late to sleep says nothing of the wakes.
    if (!m_slept)
        return;
    const bool late = NsBetween(deadline, end) > kLateEndNs;
    m_lateEnds = (m_lateEnds << 1 | (late ? 1u : 0u)) & kLateEndsKept;
    ++m_spinPauses;
    if (std::popcount(m_lateEnds) < kLateEndsToStop)
        return;
    m_plainRun = m_plainRun == 0 || m_spinPauses >= kSpinPausesThatPaid
                     ? kFirstPlainRun
                     : std::min(m_plainRun * 2, kLongestPlainRun);
    m_plainLeft = m_plainRun;
    m_writes = 0;
}

FineTimerSlack::FineTimerSlack() : m_previous(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0))
{
    prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0);
}

FineTimerSlack::~FineTimerSlack()
{
    if (m_previous > 0)
        prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(m_previous), 0, 0, 0);
}
