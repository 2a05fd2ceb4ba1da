// LoopPacer.cpp: the absolute-deadline pause of a timed write loop.
#include "ops/LoopPacer.h"

#include <sys/prctl.h>

#include <cerrno>

namespace {

constexpr long kNsPerSecond = 1'000'000'000;
// How long before the deadline the sleep ends; the rest is waited out on the
// clock. Even with a 1 ns timer slack a sleep wakes 5 to 50 us late on a busy
// machine (more in rare cases); 100 us covers nearly every wake for a tenth
// of a core at 1 ms per loop.
constexpr long kSpinNs = 100'000;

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

bool Before(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

} // namespace

void LoopPacer::Start()
{
    m_periodStart = Now();
}

void LoopPacer::Pause(std::uint32_t ms)
{
    const timespec deadline = Plus(m_periodStart, static_cast<long long>(ms) * 1'000'000);
    const timespec wake = Plus(deadline, -kSpinNs);
    timespec now = Now();
    if (Before(now, wake)) {
        // A signal ends the sleep early; the deadline is absolute, so the
        // same call simply goes on.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
        }
        now = Now();
    }
    while (Before(now, deadline))
        now = Now();
    m_periodStart = now;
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
