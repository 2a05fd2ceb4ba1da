// CaughtSignals.h: Ctrl+C (and, for a bus job, SIGTERM) taken as a request
// to stop while a loop or a job runs, which looks at it between its writes.
#pragma once

#include <signal.h>

#include <initializer_list>

namespace cli {

// While one lives, each signal named is noted instead of acting; the
// actions before it come back when it ends. One at a time.
class CaughtSignals {
public:
    explicit CaughtSignals(std::initializer_list<int> signals);
    ~CaughtSignals();
    CaughtSignals(const CaughtSignals &) = delete;
    CaughtSignals &operator=(const CaughtSignals &) = delete;

    // The last signal caught, or 0. Safe to ask from any thread.
    static int Caught();

private:
    static constexpr int kMaxSignals = 4;
    int m_signals[kMaxSignals] = {};
    struct sigaction m_previous[kMaxSignals] {};
    int m_count = 0;
};

} // namespace cli
