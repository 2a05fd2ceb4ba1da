// LoopLoadBenchmark.cpp: the FIFO write loop as the command-line tool runs
// it (ops::RunFifoLoop, a 256-word frame, master 1 of the simulated card),
// at 1, 10 and 100 ms/loop (1000, 300 and 50 loops), on the machine as it
// is and beside deliberate CPU load: nproc x 5 busy threads in this
// program, and nproc x 5 busy processes in a session of their own (as a
// build in another terminal). Beside every run, on a thread of its own at
// the same time, the same number of bare sleeps to an absolute deadline ms
// after the previous wake, with the same timer slack: what the machine gives
// any sleeper at that moment. For each: the median, 99th percentile,
// shortest and longest period (the loop's from the end of one write to the
// end of the next, stamped by the program's own FIFO write as the library's
// returns), the CPU time and involuntary context switches of the
// thread. Goals: the loop's median never above the bare sleep's (plus the
// 20 us the loop may run over ms/loop), its shortest period never below
// ms/loop. The exit status is 1 when one is missed.
#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/support/BenchmarkFigures.h"
#include "benchmarks/support/Periods.h"
#include "devices/Dalvo.h"
#include "ops/Cards.h"
#include "ops/FifoLoop.h"
#include "platform/bench/Bench.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kOverGoalMs = 0.020;

struct Figures : PeriodFigures {
    double cpuMs = 0;
    long involuntary = 0;
};

// The periods between the stamps, and the thread's use of the CPU since
// `before`.
Figures FiguresOf(const std::vector<Clock::time_point> &stamps, const rusage &before)
{
    Figures figures;
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    figures.cpuMs = ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime);
    figures.involuntary = after.ru_nivcsw - before.ru_nivcsw;
    std::vector<double> periods;
    for (std::size_t i = 1; i < stamps.size(); ++i)
        periods.push_back(std::chrono::duration<double, std::milli>(stamps[i] - stamps[i - 1]).count());
    static_cast<PeriodFigures &>(figures) = FiguresOfPeriods(periods);
    return figures;
}

using Write = PlxStatus (*)(MasterDescriptor *, const uint32_t *, int32_t);
const Write g_libraryWrite = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "VizuvaduridEmitterFIFOWrite"));
std::vector<Clock::time_point> *g_stamps = nullptr;

} // namespace

// The FIFO write as the loop calls it, defined in this program: the
// library's own, then the clock read as it returns, into storage reserved
// before the run (the pacer counts its period from a moment after this).
extern "C" PlxStatus VizuvaduridEmitterFIFOWrite(MasterDescriptor *master, const uint32_t *words, int32_t count)
{
    const PlxStatus result = g_libraryWrite(master, words, count);
    if (g_stamps != nullptr && g_stamps->size() < g_stamps->capacity())
        g_stamps->push_back(Clock::now());
    return result;
}

namespace {

// The tool's loop, each write's end stamped by the write above.
class StampedLoop : public ops::SteadyLoop {
public:
    StampedLoop(ops::MasterRef target, ops::FrameRef frame, std::uint32_t loops, std::uint32_t ms)
        : SteadyLoop(target, frame, loops, ms, false)
    {
        m_stamps.reserve(loops);
        g_stamps = &m_stamps;
    }
    ~StampedLoop() override { g_stamps = nullptr; }
    StampedLoop(const StampedLoop &) = delete;
    StampedLoop &operator=(const StampedLoop &) = delete;
    const std::vector<Clock::time_point> &Stamps() const { return m_stamps; }

private:
    std::vector<Clock::time_point> m_stamps;
};

Figures BareSleeps(int ms, int loops)
{
    const int previousSlack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0);
    std::vector<Clock::time_point> stamps;
    stamps.reserve(std::size_t(loops) + 1);
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    timespec wake{};
    clock_gettime(CLOCK_MONOTONIC, &wake);
    stamps.push_back(Clock::now());
    for (int loop = 0; loop < loops; ++loop) {
        SleepPastWake(wake, ms);
        stamps.push_back(Clock::now());
    }
    prctl(PR_SET_TIMERSLACK, previousSlack, 0, 0, 0);
    return FiguresOf(stamps, before);
}

void Spin(const std::atomic<bool> &stop)
{
    volatile unsigned long work = 0;
    while (!stop.load(std::memory_order_relaxed))
        work = work + 1;
}

// Deliberate load for the life of the object.
class Load {
public:
    enum class Kind { None, Threads, Processes };
    Load(Kind kind, int count) : m_kind(kind)
    {
        if (kind == Kind::Threads) {
            for (int i = 0; i < count; ++i)
                m_threads.emplace_back([this] { Spin(m_stop); });
        } else if (kind == Kind::Processes) {
            // One session for them all, as a build started in another
            // terminal has; the leader waits, its children spin.
            m_leader = fork();
            if (m_leader == 0) {
                setsid();
                for (int i = 0; i < count; ++i)
                    if (fork() == 0) {
                        const std::atomic<bool> never{false};
                        Spin(never);
                    }
                pause();
                _exit(0);
            }
        }
        // Let the scheduler see the load before the run.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ~Load()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
        if (m_leader > 0) {
            // The session's processes, leader and children.
            kill(-m_leader, SIGKILL);
            kill(m_leader, SIGKILL);
            waitpid(m_leader, nullptr, 0);
        }
    }
    Load(const Load &) = delete;
    Load &operator=(const Load &) = delete;

private:
    Kind m_kind;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
    pid_t m_leader = -1;
};

struct Row {
    const char *load;
    int ms;
    std::string loadAverage;
    Figures loop, sleep;
};

void Print(const char *what, const Figures &f)
{
    std::printf("  %-6s median %9.4f ms  p99 %9.4f ms  shortest %9.4f ms  longest %9.4f ms  cpu %7.1f ms  "
                "involuntary switches %ld\n",
                what, f.medianMs, f.p99Ms, f.shortestMs, f.longestMs, f.cpuMs, f.involuntary);
}

} // namespace

int main()
{
    std::printf("load average at the start: %s\n", LoadAverage().c_str());
    if (std::string error = bench::Configure(""); !error.empty()) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        return 2;
    }
    ops::CardSet cards;
    cards.Start();
    const std::optional<ops::MasterRef> master = cards.Master(0, 1);
    if (!master) {
        std::fputs("no master 1 on the simulated card\n", stderr);
        return 2;
    }
    // A TDI write of 127 bytes: 256 words.
    std::uint8_t bytes[127];
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = std::uint8_t(i * 37 + 5);
    std::uint32_t frame[DALVO_FRAME_WORDS];
    const ops::FrameRef words{frame, TditoDalvo(bytes, frame, std::int32_t(sizeof bytes))};

    const int busy = int(std::thread::hardware_concurrency()) * 5;
    const struct {
        Load::Kind kind;
        const char *name;
    } loads[] = {{Load::Kind::None, "as it is"},
                 {Load::Kind::Threads, "busy threads"},
                 {Load::Kind::Processes, "busy processes"}};
    constexpr int kLoopsAt[][2] = {{1, 1000}, {10, 300}, {100, 50}};

    std::vector<Row> rows;
    for (const auto &load : loads) {
        const Load running(load.kind, busy);
        for (const auto &[ms, loops] : kLoopsAt) {
            Row row{load.name, ms, LoadAverage(), {}, {}};
            std::thread sleeper([&, ms = ms, loops = loops] { row.sleep = BareSleeps(ms, loops); });
            StampedLoop loop(*master, words, std::uint32_t(loops), std::uint32_t(ms));
            rusage before{};
            getrusage(RUSAGE_THREAD, &before);
            std::uint32_t loopIndex = 0;
            ops::RunFifoLoop(loop, loopIndex);
            row.loop = FiguresOf(loop.Stamps(), before);
            sleeper.join();
            rows.push_back(row);
        }
    }

    bool met = true;
    std::printf("\n256-word frame; load: %d busy threads or processes where given\n", busy);
    for (const Row &row : rows) {
        std::printf("%s, %d ms/loop, load average %s\n", row.load, row.ms, row.loadAverage.c_str());
        Print("loop", row.loop);
        Print("sleep", row.sleep);
        const bool notWorse = row.loop.medianMs <= std::max(row.sleep.medianMs, row.ms + kOverGoalMs);
        const bool notShort = row.loop.shortestMs >= row.ms;
        std::printf("  %s median no worse than the bare sleep's (or within 20 us of ms/loop)\n",
                    notWorse ? "met   " : "MISSED");
        std::printf("  %s no period below ms/loop\n", notShort ? "met   " : "MISSED");
        met = met && notWorse && notShort;
    }
    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    return met ? 0 : 1;
}
