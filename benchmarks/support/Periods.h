// Periods.h: what the loop timing benchmarks share: the figures of the
// periods between a run's stamps, the FIFO writes' times in a trace file,
// and the bare sleep to an absolute deadline they run beside the loop.
#pragma once

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

// The value at `fraction` of the values sorted (0.5: the median), by
// nearest rank. `values` must not be empty.
inline double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::size_t(fraction * double(values.size() - 1) + 0.5)];
}

struct PeriodFigures {
    double medianMs = 0;
    double p99Ms = 0;
    double shortestMs = 0;
    double longestMs = 0; // the longest gap between two stamps
};

// All zero when there are no periods.
inline PeriodFigures FiguresOfPeriods(const std::vector<double> &periodsMs)
{
    if (periodsMs.empty())
        return {};
    const auto [shortest, longest] = std::minmax_element(periodsMs.begin(), periodsMs.end());
    return {Percentile(periodsMs, 0.5), Percentile(periodsMs, 0.99), *shortest, *longest};
}

// The times (microseconds, the trace's own clock) of the FIFO writes a
// MASTERTEST_TRACE file holds, in order.
inline std::vector<long long> TraceWriteTimes(const std::string &trace)
{
    std::ifstream file(trace);
    std::vector<long long> writes;
    for (std::string line; std::getline(file, line);)
        if (line.find(" VizuvaduridEmitterFIFOWrite(") != std::string::npos)
            writes.push_back(std::stoll(line.substr(0, line.find(' '))));
    return writes;
}

// The periods in milliseconds between consecutive times in microseconds.
inline std::vector<double> PeriodsMs(const std::vector<long long> &timesUs)
{
    std::vector<double> periods;
    for (std::size_t i = 1; i < timesUs.size(); ++i)
        periods.push_back(double(timesUs[i] - timesUs[i - 1]) / 1000.0);
    return periods;
}

// Sleeps to the absolute deadline `ms` after `wake` on the monotonic clock,
// as a sleeper that keeps its own period does, and sets `wake` to when it
// woke.
inline void SleepPastWake(timespec &wake, int ms)
{
    timespec deadline = wake;
    deadline.tv_nsec += ms * 1'000'000L;
    deadline.tv_sec += deadline.tv_nsec / 1'000'000'000L;
    deadline.tv_nsec %= 1'000'000'000L;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    clock_gettime(CLOCK_MONOTONIC, &wake);
}
