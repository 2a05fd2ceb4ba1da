// FifoLoopBenchmark.cpp: whole runs of the FIFO write loop on the simulated
// bench, with the main dialog shown and the loop number repainted every
// loop: ms/loop 1, 10 and 100 (1000, 300 and 30 loops), each with the
// 12-word start-up frame and a 256-word frame (a TDI write of 127 bytes),
// the Bus log window closed and open. Each run gives the median, 99th
// percentile, shortest and longest loop period (from the end of one FIFO write to
// the end of the next) and the run's total time against N x ms/loop.
// Beside each run, the same number of bare absolute sleeps with the same
// timer slack shows what the machine itself adds to a sleep at that moment.
// The Bus log takes every call, as in the console, and the heap allocations
// of the loop's thread are counted from the first write of a run to its
// last, after a warm-up run that fills the Bus log with the longest lines:
// those of the whole loop (Qt's repaint included) and those of the device
// calls with their record, which must be none. The end of each write is
// stamped by the program's own FIFO write (CountedWrite.cpp), so that the
// measuring adds only a clock read to a period. A closing table checks the
// loop figures; the exit status is 1 when one is missed. Apart, the cost of
// one 12-word FIFO write of the start-up frame, with the Bus log taking the
// call and without, and the write after a sleep of 10 or 100 ms timed
// alone, with the library's warm-up before it and without.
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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <string>
#include <thread>
#include <vector>

#include "app/BusLog.h"
#include "app/BusLogWindow.h"
#include "app/MasterTestApp.h"
#include "benchmarks/fifo_loop/AllocationCount.h"
#include "benchmarks/fifo_loop/WriteStamps.h"
#include "benchmarks/support/BenchmarkFigures.h"
#include "benchmarks/support/Periods.h"
#include "board/Boards.h"
#include "devices/Dalvo.h"
#include "dialog/ControlIds.h"
#include "dialog/MasterTestDlg.h"
#include "frames/FrameWords.h"
#include "platform/bench/Bench.h"
#include "platform/dialogs/WinApp.h"

namespace {

using Clock = std::chrono::steady_clock;

using Periods = PeriodFigures;

struct RunFigures {
    int loops = 0;
    Periods loop;
    double totalS = 0;
    long repaints = 0;   // paint events of the loop number's button
    std::size_t writes = 0;
    // Heap allocations per loop, between the first write and the last.
    double loopAllocations = 0;
    double callAllocations = 0; // in the device calls and their record
};

// What a run is: ms/loop, words per write, the Bus log window open.
struct RunKind {
    int msPerLoop = 0;
    int words = 0;
    bool busLogOpen = false;
    auto operator<=>(const RunKind &) const = default;
};

std::map<RunKind, RunFigures> g_figures;
// The bare sleeps, by ms/loop.
std::map<int, Periods> g_sleepAlone;
// One dialog, shown for the whole session, as the operator has it, and the
// session's Bus log.
CMasterTestDlg *g_dialog = nullptr;
BusLog *g_busLog = nullptr;

// The start-up frame as the dialog made it, and a 256-word frame: a TDI
// write of 127 bytes (2 + 2 x 127 words).
std::uint32_t g_startupFrame[kFrameWordCount];
std::uint32_t g_longFrame[kFrameWordCount];
constexpr int kLongFrameWords = 256;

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

Periods PeriodsBetween(const std::vector<Clock::time_point> &stamps)
{
    std::vector<double> periodsMs;
    for (std::size_t i = 1; i < stamps.size(); ++i)
        periodsMs.push_back(std::chrono::duration<double, std::milli>(stamps[i] - stamps[i - 1]).count());
    return FiguresOfPeriods(periodsMs);
}

// An operator's window has been up a while when a run starts: its first
// exposure, layout and paint are over.
void LetTheWindowsSettle()
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < until) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

QWidget *BusLogWindow()
{
    return g_dialog->Window()->findChild<QWidget *>("BusLogWindow", Qt::FindDirectChildrenOnly);
}

// Opens or closes the Bus log window, as F2 and its Close button do.
void ShowBusLog(bool open)
{
    if (open)
        ShowBusLogWindow(*g_busLog);
    else if (QWidget *window = BusLogWindow())
        window->close();
    LetTheWindowsSettle();
}

// Puts the frame of `words` words in the frame buffer and words/buffer.
void UseFrame(int words)
{
    std::copy(std::begin(words == kLongFrameWords ? g_longFrame : g_startupFrame),
              std::end(words == kLongFrameWords ? g_longFrame : g_startupFrame), g_frameWords);
    g_dialog->GetDlgItem(ids::kWordsPerBuffer).SetWindowText(std::to_string(words));
}

// One whole run through the dialog's controls, as an operator starts it:
// the stamp of each write.
struct Run {
    std::vector<WriteStamp> writes;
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
    TakeWriteStamps(&run.writes);
    const Clock::time_point start = Clock::now();
    allocations::Count(allocations::Scope::kLoop, true);
    dialog.OnFifoWrite();
    allocations::Count(allocations::Scope::kLoop, false);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    TakeWriteStamps(nullptr);
    currentLoop->removeEventFilter(&paints);
    run.repaints = paints.count;
    return run;
}

// From the counts at each write, the allocations per loop after the first.
double PerLoop(const std::vector<WriteStamp> &writes, std::uint64_t WriteStamp::*count)
{
    return writes.size() < 2 ? 0
                             : double(writes.back().*count - writes.front().*count) / double(writes.size() - 1);
}

void BM_FifoWriteRun(benchmark::State &state)
{
    const RunKind kind{static_cast<int>(state.range(0)), static_cast<int>(state.range(2)), state.range(3) != 0};
    const int loops = static_cast<int>(state.range(1));
    RunFigures &figures = g_figures[kind];
    figures.loops = loops;
    UseFrame(kind.words);
    ShowBusLog(kind.busLogOpen);
    for (auto _ : state) {
        const Run run = RunLoops(kind.msPerLoop, loops);
        state.SetIterationTime(run.seconds);
        std::vector<Clock::time_point> ends;
        for (const WriteStamp &write : run.writes)
            ends.push_back(write.at);
        figures.loop = PeriodsBetween(ends);
        figures.writes = run.writes.size();
        figures.repaints = run.repaints;
        figures.totalS = run.seconds;
        figures.loopAllocations = PerLoop(run.writes, &WriteStamp::loopAllocations);
        figures.callAllocations = PerLoop(run.writes, &WriteStamp::callAllocations);
    }
    state.counters["median_period_ms"] = figures.loop.medianMs;
    state.counters["p99_period_ms"] = figures.loop.p99Ms;
    state.counters["shortest_period_ms"] = figures.loop.shortestMs;
    state.counters["longest_gap_ms"] = figures.loop.longestMs;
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
        refused += VizuvaduridEmitterFIFOWrite(&g_masters[0][0], g_startupFrame, 12) != PLX_STATUS_OK;
    if (!observed)
        g_busLog->Start();
    state.counters["refused"] = double(refused);
}
BENCHMARK(BM_EmitterWrite12)->ArgName("bus_log")->Arg(0)->Arg(1);

// The write after a long pause, as the loop makes it, the Bus log taking
// it: a sleep to 200 us before a deadline ms away, then (warm_up: 1) the
// library's warm-up, the rest waited out on the clock, and the write, timed
// alone. The master is reset before each sleep, so the FIFO never fills.
void BM_WriteAfterSleep(benchmark::State &state)
{
    const int ms = static_cast<int>(state.range(0));
    const int words = static_cast<int>(state.range(1));
    const bool warmUp = state.range(2) != 0;
    const std::uint32_t *frame = words == kLongFrameWords ? g_longFrame : g_startupFrame;
    MasterDescriptor &master = g_masters[0][0];
    const int previousSlack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0);
    std::vector<double> writeUs;
    for (auto _ : state) {
        VizuvaduridReset(&master);
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
        std::this_thread::sleep_until(deadline - std::chrono::microseconds(200));
        if (warmUp)
            VizuvaduridEmitterFIFOWarm(&master, frame, words);
        while (Clock::now() < deadline) {
        }
        const Clock::time_point start = Clock::now();
        VizuvaduridEmitterFIFOWrite(&master, frame, words);
        const Clock::duration took = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        writeUs.push_back(std::chrono::duration<double, std::micro>(took).count());
    }
    prctl(PR_SET_TIMERSLACK, previousSlack, 0, 0, 0);
    VizuvaduridReset(&master);
    state.counters["write_median_us"] = Percentile(writeUs, 0.5);
    state.counters["write_p90_us"] = Percentile(writeUs, 0.9);
}
BENCHMARK(BM_WriteAfterSleep)
    ->ArgNames({"ms", "words", "warm_up"})
    ->ArgsProduct({{10, 100}, {12, kLongFrameWords}, {0, 1}})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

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
            SleepPastWake(wake, msPerLoop);
            stamp = Clock::time_point(std::chrono::seconds(wake.tv_sec) + std::chrono::nanoseconds(wake.tv_nsec));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    prctl(PR_SET_TIMERSLACK, previousSlack, 0, 0, 0);
    Periods &sleep = g_sleepAlone[msPerLoop];
    sleep = PeriodsBetween(stamps);
    state.counters["median_period_ms"] = sleep.medianMs;
    state.counters["p99_period_ms"] = sleep.p99Ms;
    state.counters["shortest_period_ms"] = sleep.shortestMs;
}

constexpr std::int64_t kLoopsAt[][2] = {{1, 1000}, {10, 300}, {100, 30}};

void RunArguments(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"ms_per_loop", "loops", "words", "bus_log_open"});
    for (const auto &[ms, loops] : kLoopsAt)
        for (const std::int64_t words : {12, kLongFrameWords})
            for (const std::int64_t open : {0, 1})
                b->Args({ms, loops, words, open});
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void SleepArguments(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"ms_per_loop", "loops"});
    for (const auto &[ms, loops] : kLoopsAt)
        b->Args({ms, loops});
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FifoWriteRun)->Apply(RunArguments);
BENCHMARK(BM_SleepAlone)->Apply(SleepArguments);

// Prints the figures and checks those the loop must reach.
bool ReportFigures()
{
    bool met = true;
    std::printf("\n%-8s %5s %-8s %6s %14s %10s %11s %11s %11s %9s %8s %11s %11s %11s %9s %12s %9s\n", "ms/loop",
                "words", "Bus log", "loops", "median period", "over ms", "p99 period", "shortest", "longest", "total",
                "N x ms",
                "sleep med", "sleep p99", "sleep min", "repaints", "allocs/loop", "in calls");
    for (const auto &[kind, f] : g_figures) {
        if (f.loops == 0 || f.writes == 0)
            continue; // not run (filtered out)
        const int ms = kind.msPerLoop;
        const Periods sleep = g_sleepAlone[ms];
        const double overUs = (f.loop.medianMs - ms) * 1e3;
        std::printf("%-8d %5d %-8s %6d %11.4f ms %7.1f us %8.4f ms %8.4f ms %8.4f ms %7.4f s %6.3f s %8.4f ms "
                    "%8.4f ms %8.4f ms %9ld %12.2f %9.2f\n",
                    ms, kind.words, kind.busLogOpen ? "open" : "closed", f.loops, f.loop.medianMs, overUs,
                    f.loop.p99Ms, f.loop.shortestMs, f.loop.longestMs, f.totalS, f.loops * ms / 1e3, sleep.medianMs,
                    sleep.p99Ms, sleep.shortestMs, f.repaints, f.loopAllocations, f.callAllocations);
        const auto check = [&](bool ok, const char *what) {
            std::printf("  %s %s\n", ok ? "met   " : "MISSED", what);
            met = met && ok;
        };
        check(f.writes == static_cast<std::size_t>(f.loops), "one write per loop");
        check(f.repaints >= f.loops, "the loop number repainted every loop");
        check(overUs <= 20.0, "median period at most 20 us over ms/loop");
        check(f.loop.shortestMs >= ms, "no gap between two writes below ms/loop");
        check(f.callAllocations == 0, "no heap allocation in the device calls and their record, the Bus log on");
        if (ms == 1) {
            check(f.totalS <= 1.025, "1000 loops in at most 1.025 s");
            check(f.loop.p99Ms <= 1.3, "p99 period at most 1.3 ms");
            check(f.loop.longestMs < 1.3, "the longest gap between two writes under 1.3 ms");
        }
    }
    return met;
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

// The frames the runs write: the start-up frame as the dialog made it, and
// the 256-word TDI write.
void KeepTheFrames()
{
    std::copy(std::begin(g_frameWords), std::end(g_frameWords), g_startupFrame);
    std::uint8_t bytes[127];
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
    TditoDalvo(bytes, g_longFrame, static_cast<std::int32_t>(sizeof bytes));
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
    theApp.m_pMainWnd = &dialog; // the Bus log window belongs to it
    if (requireAccessibility && !AccessibilityComesOn()) {
        std::fputs("the accessibility bridge did not come on: is the accessibility bus running?\n", stderr);
        return 2;
    }
    g_dialog = &dialog;
    KeepTheFrames();
    LetTheWindowsSettle();
    // Every entry of the Bus log holds a line of the longest write once this
    // run is over.
    UseFrame(kLongFrameWords);
    RunLoops(1, static_cast<int>(BusLog::kCapacity) + 100);
    std::printf("Qt platform: %s; accessibility bridge: %s; load average: %s\n",
                qPrintable(QGuiApplication::platformName()), QAccessible::isActive() ? "on" : "off",
                LoadAverage().c_str());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShowBusLog(false);
    theApp.m_pMainWnd = nullptr;
    dialog.DestroyWindow();
    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    return ReportFigures() ? 0 : 1;
}
