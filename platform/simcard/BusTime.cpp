// BusTime.cpp: the monotonic clock and the tests' frozen one.
#include "platform/simcard/BusTime.h"

#include <time.h>

namespace bench {

namespace {

// Process-wide, as the monotonic clock itself is: a frozen clock is how a
// test steps bus time without sleeping.
bool g_frozen = false;
std::int64_t g_frozenAt = 0;

std::int64_t Monotonic()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

std::int64_t BusTime::Now() const { return g_frozen ? g_frozenAt : Monotonic(); }

void BusTime::Freeze()
{
    if (!g_frozen)
        g_frozenAt = Monotonic();
    g_frozen = true;
}

void BusTime::Advance(std::int64_t nanoseconds)
{
    if (g_frozen && nanoseconds > 0)
        g_frozenAt += nanoseconds;
}

void BusTime::Release() { g_frozen = false; }

} // namespace bench
