// FifoLoopBenchmark.cpp: whole runs of the FIFO write loop on the simulated
// bench, with the main dialog shown and the loop number repainted every
// loop: ms/loop 1, 10 and 100 (1000, 300 and 30 loops). Each run gives the
// median, 99th percentile and shortest loop period (from one FIFO write to
// the next) and the run's total time against N x ms/loop. Beside each run,
// the same number of bare absolute sleeps with the same timer slack shows
// what the machine itself adds to a sleep at that moment. The Bus log takes
// every call, as in the console, and the heap allocations of the loop's
// thread are counted from the first write of a run to its last, after a
// warm-up run that fills the Bus log: those of the whole loop (Qt's repaint
// included) and those of the device calls with their record, which must be
// none. A closing table checks the loop figures; the exit status is 1 when
// one is missed. Apart, the cost of one 12-word FIFO write of the start-up
// frame, with the Bus log taking the call and without.
//
// --accessibility: the accessibility bridge must be on (the caller provides
// the accessibility bus); the program waits for it and exits 2 without it.
#include <benchmark/benchmark.h>

#include <sys/prctl.h>
#include <time.h>

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string_view>
#include <string>
#include <thread>
#include <vector>

#include "app/BusLog.h"
#include "benchmarks/fifo_loop/AllocationCount.h"
#include "benchmarks/support/BenchmarkFigures.h"
#include "board/Boards.h"
#include "devices/Dalvo.h"
#include "dialog/ControlIds.h"
#include "dialog/MasterTestDlg.h"
#include "frames/FrameWords.h"
#include "platform/bench/Bench.h"
#include "platform/dialogs/WinApp.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Periods {
    double medianMs = 0;
    double p99Ms = 0;
    double shortestMs = 0;
};

struct RunFigures {
    int loops = 0;
    Periods loop;
    Periods sleepAlone;
    double totalS = 0;
    long repaints = 0;   // paint events of the loop number's button
    std::size_t writes = 0;
    // Heap allocations per loop, between the first write and the last.
    double loopAllocations = 0;
    double callAllocations = 0; // in the device calls and their record
};

// By ms/loop.
std::map<int, RunFigures> g_figures;
// One dialog, shown for the whole session, as the operator has it, and the
// session's Bus log.
CMasterTestDlg *g_dialog = nullptr;
BusLog *g_busLog = nullptr;

// Counts the paint events of one widget: the loop number must really be
// drawn every loop for the figures to mean anything.
class PaintCounter : public QObject {
public:
    long count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

Periods PeriodsBetween(const std::vector<Clock::time_point> &stamps)
{
    std::vector<double> periodsMs;
    for (std::size_t i = 1; i < stamps.size(); ++i)
        periodsMs.push_back(std::chrono::duration<double, std::milli>(stamps[i] - stamps[i - 1]).count());
    if (periodsMs.empty())
        return {};
    return {Percentile(periodsMs, 0.5), Percentile(periodsMs, 0.99),
            *std::min_element(periodsMs.begin(), periodsMs.end())};
}

// One whole run through the dialog's controls, as an operator starts it:
// the time of each write and the allocations counted until then.
struct Run {
    std::vector<Clock::time_point> writes;
    std::vector<std::uint64_t> loopAllocations;
    std::vector<std::uint64_t> callAllocations;
    long repaints = 0;
    double seconds = 0;
};

Run RunLoops(int msPerLoop, int loops)
{
    CMasterTestDlg &dialog = *g_dialog;
    // Set up through the controls, as an operator would.
    dialog.GetDlgItem(ids::kMsPerLoop).SetWindowText(std::to_string(msPerLoop));
    dialog.GetDlgItem(ids::kLoopCount).SetWindowText(std::to_string(loops));
    PaintCounter paints;
    QWidget *currentLoop = dialog.GetDlgItem(ids::kCurrentLoop).Widget();
    currentLoop->installEventFilter(&paints);

    Run run;
    run.writes.reserve(static_cast<std::size_t>(loops) + 1);
    run.loopAllocations.reserve(static_cast<std::size_t>(loops) + 1);
    run.callAllocations.reserve(static_cast<std::size_t>(loops) + 1);
    std::function<void()> stamp = [&] {
        run.writes.push_back(Clock::now());
        run.loopAllocations.push_back(allocations::Counted(allocations::Scope::kLoop));
        run.callAllocations.push_back(allocations::Counted(allocations::Scope::kDeviceCall));
        bench::AfterEmitterWrite(1, stamp);
    };
    bench::AfterEmitterWrite(1, stamp);
    const Clock::time_point start = Clock::now();
    allocations::Count(allocations::Scope::kLoop, true);
    dialog.OnFifoWrite();
    allocations::Count(allocations::Scope::kLoop, false);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    bench::AfterEmitterWrite(1, nullptr);
    currentLoop->removeEventFilter(&paints);
    run.repaints = paints.count;
    return run;
}

// From the counts at each write, the allocations per loop after the first.
double PerLoop(const std::vector<std::uint64_t> &counts)
{
    return counts.size() < 2 ? 0 : double(counts.back() - counts.front()) / double(counts.size() - 1);
}

void BM_FifoWriteRun(benchmark::State &state)
{
    const int msPerLoop = static_cast<int>(state.range(0));
    const int loops = static_cast<int>(state.range(1));
    RunFigures &figures = g_figures[msPerLoop];
    figures.loops = loops;
    for (auto _ : state) {
        const Run run = RunLoops(msPerLoop, loops);
        state.SetIterationTime(run.seconds);
        figures.loop = PeriodsBetween(run.writes);
        figures.writes = run.writes.size();
        figures.repaints = run.repaints;
        figures.totalS = run.seconds;
        figures.loopAllocations = PerLoop(run.loopAllocations);
        figures.callAllocations = PerLoop(run.callAllocations);
    }
    state.counters["median_period_ms"] = figures.loop.medianMs;
    state.counters["p99_period_ms"] = figures.loop.p99Ms;
    state.counters["shortest_period_ms"] = figures.loop.shortestMs;
    state.counters["total_s"] = figures.totalS;
    state.counters["writes"] = double(figures.writes);
    state.counters["repaints"] = double(figures.repaints);
    state.counters["loop_allocations"] = figures.loopAllocations;
    state.counters["call_allocations"] = figures.callAllocations;
}

// One 12-word write of the start-up frame to the first master of the first
// board, as the loop makes it; argument 1: the Bus log takes the call.
void BM_EmitterWrite12(benchmark::State &state)
{
    const bool observed = state.range(0) != 0;
    if (!observed)
        g_busLog->Stop();
    long refused = 0;
    for (auto _ : state)
        refused += VizuvaduridEmitterFIFOWrite(&g_masters[0][0], g_frameWords, 12) != PLX_STATUS_OK;
    if (!observed)
        g_busLog->Start();
    state.counters["refused"] = double(refused);
}
BENCHMARK(BM_EmitterWrite12)->ArgName("bus_log")->Arg(0)->Arg(1);

// The machine's own share: the same pauses as bare sleeps to an absolute
// deadline ms after the previous wake, with the same timer slack, and
// nothing else.
void BM_SleepAlone(benchmark::State &state)
{
    const int msPerLoop = static_cast<int>(state.range(0));
    const int loops = static_cast<int>(state.range(1));
    const int previousSlack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0);
    std::vector<Clock::time_point> stamps(static_cast<std::size_t>(loops));
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        timespec wake{};
        clock_gettime(CLOCK_MONOTONIC, &wake);
        for (Clock::time_point &stamp : stamps) {
            timespec deadline = wake;
            deadline.tv_nsec += msPerLoop * 1'000'000L;
            deadline.tv_sec += deadline.tv_nsec / 1'000'000'000L;
            deadline.tv_nsec %= 1'000'000'000L;
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
            }
            clock_gettime(CLOCK_MONOTONIC, &wake);
            stamp = Clock::time_point(std::chrono::seconds(wake.tv_sec) + std::chrono::nanoseconds(wake.tv_nsec));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    prctl(PR_SET_TIMERSLACK, previousSlack, 0, 0, 0);
    g_figures[msPerLoop].sleepAlone = PeriodsBetween(stamps);
    state.counters["median_period_ms"] = g_figures[msPerLoop].sleepAlone.medianMs;
    state.counters["p99_period_ms"] = g_figures[msPerLoop].sleepAlone.p99Ms;
    state.counters["shortest_period_ms"] = g_figures[msPerLoop].sleepAlone.shortestMs;
}

void LoopArguments(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"ms_per_loop", "loops"})->Args({1, 1000})->Args({10, 300})->Args({100, 30});
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FifoWriteRun)->Apply(LoopArguments);
BENCHMARK(BM_SleepAlone)->Apply(LoopArguments);

// Prints the figures and checks those the loop must reach.
bool ReportFigures()
{
    bool met = true;
    std::printf("\n%-8s %6s %14s %10s %11s %11s %9s %8s %11s %11s %11s %9s %12s %9s\n", "ms/loop", "loops",
                "median period", "over ms", "p99 period", "shortest", "total", "N x ms", "sleep med", "sleep p99",
                "sleep min", "repaints", "allocs/loop", "in calls");
    for (const auto &[msPerLoop, f] : g_figures) {
        if (f.loops == 0 || f.writes == 0)
            continue; // not run (filtered out)
        const double overUs = (f.loop.medianMs - msPerLoop) * 1e3;
        std::printf("%-8d %6d %11.4f ms %7.1f us %8.4f ms %8.4f ms %7.4f s %6.3f s %8.4f ms %8.4f ms %8.4f ms %9ld %12.2f %9.2f\n",
                    msPerLoop, f.loops, f.loop.medianMs, overUs, f.loop.p99Ms, f.loop.shortestMs, f.totalS,
                    f.loops * msPerLoop / 1e3, f.sleepAlone.medianMs, f.sleepAlone.p99Ms, f.sleepAlone.shortestMs,
                    f.repaints, f.loopAllocations, f.callAllocations);
        const auto check = [&](bool ok, const char *what) {
            std::printf("  %s %s\n", ok ? "met   " : "MISSED", what);
            met = met && ok;
        };
        check(f.writes == static_cast<std::size_t>(f.loops), "one write per loop");
        check(f.repaints >= f.loops, "the loop number repainted every loop");
        check(overUs <= 20.0, "median period at most 20 us over ms/loop");
        check(f.loop.shortestMs >= msPerLoop, "no gap between two writes below ms/loop");
        check(f.callAllocations == 0, "no heap allocation in the device calls and their record, the Bus log on");
        if (msPerLoop == 1) {
            check(f.totalS <= 1.025, "1000 loops in at most 1.025 s");
            check(f.loop.p99Ms <= 1.3, "p99 period at most 1.3 ms");
        }
    }
    return met;
}

// An operator's window has been up a while when a run starts: its first
// exposure, layout and paint are over.
void LetTheWindowSettle()
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < until) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Waits up to 5 s for Qt's accessibility bridge, which comes on once the
// accessibility bus has answered.
bool AccessibilityComesOn()
{
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(5);
    while (!QAccessible::isActive() && Clock::now() < giveUp) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return QAccessible::isActive();
}

// The dialog's start-up reads "plx-i2c.txt" from the current folder.
void EnterSessionFolder()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "mastertest-fifo-loop-benchmark";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "plx-i2c.txt") << "a0 00 12 34\n";
    std::filesystem::current_path(folder);
}

} // namespace

int main(int argc, char **argv)
{
    bool requireAccessibility = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--accessibility") {
            requireAccessibility = true;
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            break;
        }
    }

    // The window is shown; without a display it is shown on Qt's offscreen
    // platform, which still paints into its backing store.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    dlg::PrepareWindowSystem(); // as the console does
    QApplication app(argc, argv);
    EnterSessionFolder();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    if (const std::string wrong = bench::Configure(""); !wrong.empty()) {
        std::fprintf(stderr, "bench: %s\n", wrong.c_str());
        return 2;
    }
    BusLog busLog; // on for the whole session, as in the console
    busLog.Start();
    g_busLog = &busLog;
    CMasterTestDlg dialog;
    if (!dialog.Create()) {
        std::fputs("the main dialog could not be built\n", stderr);
        return 2;
    }
    if (requireAccessibility && !AccessibilityComesOn()) {
        std::fputs("the accessibility bridge did not come on: is the accessibility bus running?\n", stderr);
        return 2;
    }
    LetTheWindowSettle();
    g_dialog = &dialog;
    // Every entry of the Bus log holds a write's line once this run is over.
    RunLoops(1, static_cast<int>(BusLog::kCapacity) + 100);
    std::printf("Qt platform: %s; accessibility bridge: %s; load average: %s\n",
                qPrintable(QGuiApplication::platformName()), QAccessible::isActive() ? "on" : "off",
                LoadAverage().c_str());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dialog.DestroyWindow();
    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    return ReportFigures() ? 0 : 1;
}
