// CliTraceBenchmark.cpp: mastertest-cli's FIFO write loop as a user
// measures it: `write FRAME --loops N --ms M` of a 256-word frame (a TDI
// write of 127 bytes) on the default simulated card, with MASTERTEST_TRACE
// set, timed by the trace's own clock: the median, 99th percentile,
// shortest and longest period between two FIFO writes at 1, 10 and 100
// ms/loop (1000, 300 and 30 loops). Beside every run, on a thread of this
// program at the same time, the same number of bare sleeps to an absolute
// deadline ms after the previous wake, with a 1 ns timer slack: what the
// machine gives a sleeper then. Further tools given as arguments (another
// build of mastertest-cli) run the same way, each run after the first
// tool's, so that they are compared at the same moments. Goals for the
// tool built here: median at most ms/loop + 20 us (or, on a machine that
// wakes a sleeper later than that, the bare sleep's), no period below
// ms/loop; the exit status is 1 when one is missed.
#include <sys/prctl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/support/BenchmarkFigures.h"
#include "benchmarks/support/Periods.h"
#include "benchmarks/support/SpawnTool.h"
#include "devices/Dalvo.h"

namespace {

namespace fs = std::filesystem;

struct Figures : PeriodFigures {
    std::size_t writes = 0;
};

Figures FromPeriods(const std::vector<double> &periods, std::size_t writes)
{
    return {FiguresOfPeriods(periods), writes};
}

// The periods between the FIFO writes of a trace file.
Figures FromTrace(const fs::path &trace)
{
    const std::vector<long long> writes = TraceWriteTimes(trace);
    return FromPeriods(PeriodsMs(writes), writes.size());
}

// `loops` bare sleeps, each to the absolute deadline `ms` after the last wake.
Figures BareSleeps(int ms, int loops)
{
    prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0);
    std::vector<double> periods;
    timespec wake{};
    clock_gettime(CLOCK_MONOTONIC, &wake);
    for (int loop = 0; loop < loops; ++loop) {
        const timespec previous = wake;
        SleepPastWake(wake, ms);
        periods.push_back(double(wake.tv_sec - previous.tv_sec) * 1e3 + double(wake.tv_nsec - previous.tv_nsec) / 1e6);
    }
    return FromPeriods(periods, periods.size() + 1);
}

void Print(const std::string &what, const Figures &f)
{
    std::printf("  %-40s %5zu %10.4f ms %10.4f ms %10.4f ms %10.4f ms\n", what.c_str(), f.writes, f.medianMs, f.p99Ms,
                f.shortestMs, f.longestMs);
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> tools{MASTERTEST_CLI_PATH};
    for (int i = 1; i < argc; ++i)
        tools.emplace_back(argv[i]);
    const fs::path folder = fs::temp_directory_path() / "mastertest-cli-trace-benchmark";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::printf("load average at the start: %s\n", LoadAverage().c_str());

    // The frame: a TDI write of 127 bytes, 256 words, in a frame file.
    std::uint8_t bytes[127];
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = std::uint8_t(i * 37 + 5);
    std::uint32_t words[DALVO_FRAME_WORDS];
    const std::int32_t count = TditoDalvo(bytes, words, std::int32_t(sizeof bytes));
    const fs::path frame = folder / "frame.txt";
    {
        std::ofstream file(frame);
        for (std::int32_t i = 0; i < count; ++i) {
            char word[16];
            std::snprintf(word, sizeof word, "%08X\n", unsigned(words[i]));
            file << word;
        }
    }
    if (count != DALVO_FRAME_WORDS) {
        std::fputs("the TDI frame is not 256 words\n", stderr);
        return 2;
    }

    bool met = true;
    constexpr int kLoopsAt[][2] = {{1, 1000}, {10, 300}, {100, 30}};
    std::printf("\n%-42s %5s %13s %13s %13s %13s\n", "256-word frame, MASTERTEST_TRACE set", "writes", "median", "p99",
                "shortest", "longest");
    for (const auto &[ms, loops] : kLoopsAt) {
        std::printf("%d ms/loop, %d loops, load average %s\n", ms, loops, LoadAverage().c_str());
        for (std::size_t t = 0; t < tools.size(); ++t) {
            const fs::path trace = folder / ("trace-" + std::to_string(t));
            fs::remove(trace);
            Figures sleep;
            std::thread sleeper([&, ms = ms, loops = loops] { sleep = BareSleeps(ms, loops); });
            const int exit = SpawnTool({tools[t], "write", frame.string(), "--loops", std::to_string(loops), "--ms",
                                        std::to_string(ms)},
                                       trace.string(), folder / "out.txt");
            sleeper.join();
            const Figures tool = FromTrace(trace);
            Print(t == 0 ? "mastertest-cli write" : tools[t], tool);
            Print("bare sleep beside it", sleep);
            const bool ok = exit == 0 && tool.writes == std::size_t(loops) &&
                            tool.medianMs <= std::max(ms + 0.020, sleep.medianMs) && tool.shortestMs >= ms;
            std::printf("  %s one write a loop, median at most ms/loop + 20 us (or the bare sleep's), no period "
                        "below ms/loop\n",
                        ok ? "met   " : "MISSED");
            met = met && (t > 0 || ok);
        }
    }
    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    return met ? 0 : 1;
}
