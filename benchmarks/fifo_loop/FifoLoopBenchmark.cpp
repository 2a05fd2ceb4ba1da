// FifoLoopBenchmark.cpp: whole runs of the FIFO write loop on the simulated
// bench, with the main dialog shown and the loop number repainted every
// loop: ms/loop 1, 10 and 100 (1000, 300 and 30 loops). Each run reports the
// median and 99th percentile of the loop period (from one FIFO write to the
// next), the run's total time against N x ms/loop, and what a loop adds on
// top of its sleep. A closing table checks the loop figures; the exit status
// is 1 when one is missed.
#include <benchmark/benchmark.h>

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
#include <string>
#include <vector>

#include "app/ControlIds.h"
#include "app/MasterTestDlg.h"
#include "platform/bench/Bench.h"

namespace {

using Clock = std::chrono::steady_clock;

struct RunFigures {
    int msPerLoop = 0;
    int loops = 0;
    double medianPeriodMs = 0;
    double p99PeriodMs = 0;
    double totalS = 0;
    double overheadUs = 0; // per loop, beyond ms/loop
    long repaints = 0;     // paint events of the loop number's button
    std::size_t writes = 0;
};

std::vector<RunFigures> g_figures;
// One dialog, shown for the whole session, as the operator has it.
CMasterTestDlg *g_dialog = nullptr;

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

// The dialog's start-up reads "plx-i2c.txt" from the current folder.
void EnterSessionFolder()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "mastertest-fifo-loop-benchmark";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "plx-i2c.txt") << "a0 00 12 34\n";
    std::filesystem::current_path(folder);
}

void BM_FifoWriteRun(benchmark::State &state)
{
    const int msPerLoop = static_cast<int>(state.range(0));
    const int loops = static_cast<int>(state.range(1));

    CMasterTestDlg &dialog = *g_dialog;
    // Set up through the controls, as an operator would.
    dialog.GetDlgItem(ids::kMsPerLoop).SetWindowText(std::to_string(msPerLoop));
    dialog.GetDlgItem(ids::kLoopCount).SetWindowText(std::to_string(loops));
    PaintCounter paints;
    QWidget *currentLoop = dialog.GetDlgItem(ids::kCurrentLoop).widget();
    currentLoop->installEventFilter(&paints);

    std::vector<Clock::time_point> writes;
    writes.reserve(static_cast<std::size_t>(loops) + 1);
    std::function<void()> stamp = [&] {
        writes.push_back(Clock::now());
        bench::AfterEmitterWrite(1, stamp);
    };

    RunFigures figures{msPerLoop, loops};
    for (auto _ : state) {
        writes.clear();
        paints.count = 0;
        bench::AfterEmitterWrite(1, stamp);
        const Clock::time_point start = Clock::now();
        dialog.OnFifoWrite();
        const Clock::time_point end = Clock::now();
        bench::AfterEmitterWrite(1, nullptr);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());

        std::vector<double> periodsMs;
        for (std::size_t i = 1; i < writes.size(); ++i)
            periodsMs.push_back(std::chrono::duration<double, std::milli>(writes[i] - writes[i - 1]).count());
        figures.writes = writes.size();
        figures.repaints = paints.count;
        figures.totalS = std::chrono::duration<double>(end - start).count();
        figures.overheadUs = (figures.totalS * 1e3 - double(loops) * msPerLoop) * 1e3 / loops;
        if (!periodsMs.empty()) {
            figures.medianPeriodMs = Percentile(periodsMs, 0.5);
            figures.p99PeriodMs = Percentile(periodsMs, 0.99);
        }
    }
    currentLoop->removeEventFilter(&paints);

    state.counters["median_period_ms"] = figures.medianPeriodMs;
    state.counters["p99_period_ms"] = figures.p99PeriodMs;
    state.counters["total_s"] = figures.totalS;
    state.counters["nominal_s"] = double(loops) * msPerLoop / 1e3;
    state.counters["overhead_us_per_loop"] = figures.overheadUs;
    state.counters["writes"] = double(figures.writes);
    state.counters["repaints"] = double(figures.repaints);
    g_figures.push_back(figures);
}

BENCHMARK(BM_FifoWriteRun)
    ->ArgNames({"ms_per_loop", "loops"})
    ->Args({1, 1000})
    ->Args({10, 300})
    ->Args({100, 30})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Prints the figures and checks those the loop must reach.
bool ReportFigures()
{
    bool met = true;
    std::printf("\n%-12s %6s %14s %11s %9s %10s %14s %8s\n", "ms/loop", "loops", "median period", "p99 period",
                "total", "N x ms", "overhead/loop", "repaints");
    for (const RunFigures &f : g_figures) {
        std::printf("%-12d %6d %11.3f ms %8.3f ms %7.3f s %8.3f s %11.1f us %8ld\n", f.msPerLoop, f.loops,
                    f.medianPeriodMs, f.p99PeriodMs, f.totalS, f.loops * f.msPerLoop / 1e3, f.overheadUs, f.repaints);
        const auto check = [&](bool ok, const char *what) {
            std::printf("  %s %s\n", ok ? "met   " : "MISSED", what);
            met = met && ok;
        };
        if (f.writes != static_cast<std::size_t>(f.loops))
            check(false, "every loop wrote once");
        if (f.repaints < f.loops)
            check(false, "the loop number was repainted every loop");
        if (f.msPerLoop == 1) {
            check(f.medianPeriodMs <= 1.05, "median period at most 1.05 ms");
            check(f.totalS <= 1.06, "1000 loops in at most 1.06 s");
        }
        if (f.msPerLoop == 100)
            check(f.medianPeriodMs <= 100.15, "median period at most 100.15 ms");
    }
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    // The window is shown; without a display it is shown on Qt's offscreen
    // platform, which still paints into its backing store.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::printf("Qt platform: %s\n", qPrintable(QGuiApplication::platformName()));
    EnterSessionFolder();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    if (const std::string wrong = bench::Configure(""); !wrong.empty()) {
        std::fprintf(stderr, "bench: %s\n", wrong.c_str());
        return 2;
    }
    CMasterTestDlg dialog;
    if (!dialog.Create()) {
        std::fputs("the main dialog could not be built\n", stderr);
        return 2;
    }
    QApplication::processEvents();
    g_dialog = &dialog;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dialog.DestroyWindow();
    return ReportFigures() ? 0 : 1;
}
