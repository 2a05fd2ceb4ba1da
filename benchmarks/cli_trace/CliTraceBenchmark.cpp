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
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/support/BenchmarkFigures.h"
#include "devices/Dalvo.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

struct Figures {
    std::size_t writes = 0;
    double medianMs = 0, p99Ms = 0, shortestMs = 0, longestMs = 0;
};

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::size_t(fraction * double(values.size() - 1) + 0.5)];
}

Figures FromPeriods(const std::vector<double> &periods, std::size_t writes)
{
    Figures figures;
    figures.writes = writes;
    if (periods.empty())
        return figures;
    figures.medianMs = Percentile(periods, 0.5);
    figures.p99Ms = Percentile(periods, 0.99);
    figures.shortestMs = *std::min_element(periods.begin(), periods.end());
    figures.longestMs = *std::max_element(periods.begin(), periods.end());
    return figures;
}

// The periods between the FIFO writes of a trace file.
Figures FromTrace(const fs::path &trace)
{
    std::ifstream file(trace);
    std::vector<long long> writes;
    for (std::string line; std::getline(file, line);)
        if (line.find(" VizuvaduridEmitterFIFOWrite(") != std::string::npos)
            writes.push_back(std::stoll(line.substr(0, line.find(' '))));
    std::vector<double> periods;
    for (std::size_t i = 1; i < writes.size(); ++i)
        periods.push_back(double(writes[i] - writes[i - 1]) / 1000.0);
    return FromPeriods(periods, writes.size());
}

// Runs the tool with MASTERTEST_TRACE=trace (when given) and its standard
// output into `out`; returns its exit status, -1 when it did not exit.
int Spawn(const std::vector<std::string> &args, const std::string &trace, const fs::path &out)
{
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    if (!trace.empty())
        env.push_back("MASTERTEST_TRACE=" + trace);
    for (char **entry = environ; *entry != nullptr; ++entry)
        if (std::string(*entry).rfind("MASTERTEST_", 0) != 0)
            env.emplace_back(*entry);
    std::vector<char *> envp;
    for (std::string &entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Bare absolute sleeps until `stop`, at most `loops`.
Figures BareSleeps(int ms, int loops)
{
    prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0);
    std::vector<double> periods;
    timespec wake{};
    clock_gettime(CLOCK_MONOTONIC, &wake);
    for (int loop = 0; loop < loops; ++loop) {
        timespec deadline = wake;
        deadline.tv_nsec += ms * 1'000'000L;
        deadline.tv_sec += deadline.tv_nsec / 1'000'000'000L;
        deadline.tv_nsec %= 1'000'000'000L;
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
        const timespec previous = wake;
        clock_gettime(CLOCK_MONOTONIC, &wake);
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
            const int exit = Spawn({tools[t], "write", frame.string(), "--loops", std::to_string(loops), "--ms",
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
