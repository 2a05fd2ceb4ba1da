// CliVsConsole.cpp: the same FIFO write run, 1000 loops at 1 ms of the
// start-up frame (I2C A0 00 12 34), made by mastertest-cli (a child process,
// `write FILE --loops 1000 --ms 1`) and by the console (its real dialog
// shown, on Qt's offscreen platform without a display, "Dalvo FIFO write"
// with Loop Counter 1000 and ms/loop 1), with and without the Bus log
// taking the calls. Both are timed by the same clock: the trace
// (MASTERTEST_TRACE) that each writes, one line a device call. For each:
// median, 99th percentile and shortest period between two FIFO writes, the
// span of the writes against 999 x 1 ms, and the wall time of the run (for
// the tool, of the whole process). Prints the load average before and after.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/MasterTestApp.h"
#include "benchmarks/support/BenchmarkFigures.h"
#include "benchmarks/support/Periods.h"
#include "benchmarks/support/SpawnTool.h"
#include "dialog/ControlIds.h"
#include "dialog/MasterTestDlg.h"
#include "platform/dialogs/WinApp.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLoops = 1000;
constexpr int kMsPerLoop = 1;

struct Figures {
    const char *what;
    std::size_t writes = 0;
    double medianMs = 0, p99Ms = 0, shortestMs = 0, spanS = 0, wallS = 0;
};

// The times of the FIFO writes a trace file holds.
Figures FromTrace(const char *what, const fs::path &trace, double wallS)
{
    Figures figures{what};
    const std::vector<long long> writes = TraceWriteTimes(trace);
    figures.writes = writes.size();
    figures.wallS = wallS;
    if (writes.size() < 2)
        return figures;
    const PeriodFigures periods = FiguresOfPeriods(PeriodsMs(writes));
    figures.medianMs = periods.medianMs;
    figures.p99Ms = periods.p99Ms;
    figures.shortestMs = periods.shortestMs;
    figures.spanS = double(writes.back() - writes.front()) / 1e6;
    return figures;
}

void Settle()
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < until) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Figures ConsoleRun(CMasterTestDlg &dialog, const char *what, const fs::path &trace)
{
    const std::uintmax_t before = fs::exists(trace) ? fs::file_size(trace) : 0;
    const Clock::time_point start = Clock::now();
    dialog.OnFifoWrite();
    const double wallS = std::chrono::duration<double>(Clock::now() - start).count();
    // Only this run's lines: copy what the trace gained.
    const fs::path part = trace.string() + ".run";
    std::ifstream in(trace);
    in.seekg(std::streamoff(before));
    std::ofstream(part) << in.rdbuf();
    return FromTrace(what, part, wallS);
}

void Print(const Figures &f)
{
    std::printf("%-34s %6zu %10.4f ms %9.4f ms %9.4f ms %8.4f s %8.4f s\n", f.what, f.writes, f.medianMs, f.p99Ms,
                f.shortestMs, f.spanS, f.wallS);
}

} // namespace

int main(int argc, char **argv)
{
    const fs::path folder = fs::temp_directory_path() / "mastertest-cli-vs-console";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
    std::ofstream("plx-i2c.txt") << "a0 00 12 34\n";
    std::printf("load average at the start: %s\n", LoadAverage().c_str());

    // The tool: the frame the console's start-up builds, then the run.
    const std::string cli = MASTERTEST_CLI_PATH;
    if (SpawnTool({cli, "i2c", "A0", "00", "12", "34"}, (folder / "frame-trace").string(), folder / "frame.txt") != 0) {
        std::fputs("mastertest-cli i2c failed\n", stderr);
        return 2;
    }
    const Clock::time_point start = Clock::now();
    const int exit = SpawnTool({cli, "write", (folder / "frame.txt").string(), "--loops", std::to_string(kLoops),
                                "--ms", std::to_string(kMsPerLoop)},
                               (folder / "cli-trace").string(), folder / "cli-out.txt");
    const double cliWall = std::chrono::duration<double>(Clock::now() - start).count();
    if (exit != 0) {
        std::fprintf(stderr, "mastertest-cli write ended with %d\n", exit);
        return 2;
    }
    const Figures tool = FromTrace("mastertest-cli write", folder / "cli-trace", cliWall);

    // The console, traced the same way, with its Bus log as it starts.
    const fs::path consoleTrace = folder / "console-trace";
    setenv("MASTERTEST_TRACE", consoleTrace.c_str(), 1);
    unsetenv("MASTERTEST_BENCH");
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    dlg::PrepareWindowSystem();
    QApplication app(argc, argv);
    theApp.m_busLog.Start();
    CMasterTestDlg dialog;
    if (!dialog.Create()) {
        std::fputs("the main dialog could not be built\n", stderr);
        return 2;
    }
    Settle();
    dialog.GetDlgItem(ids::kMsPerLoop).SetWindowText(std::to_string(kMsPerLoop));
    dialog.GetDlgItem(ids::kLoopCount).SetWindowText(std::to_string(kLoops));
    const Figures withLog = ConsoleRun(dialog, "console, Bus log on (as it runs)", consoleTrace);
    theApp.m_busLog.Stop();
    const Figures withoutLog = ConsoleRun(dialog, "console, Bus log off", consoleTrace);
    dialog.DestroyWindow();

    std::printf("\n%d loops at %d ms/loop, Qt platform %s\n", kLoops, kMsPerLoop,
                qPrintable(QGuiApplication::platformName()));
    std::printf("%-34s %6s %13s %12s %12s %10s %10s\n", "run", "writes", "median period", "p99 period", "shortest",
                "span", "wall");
    Print(tool);
    Print(withLog);
    Print(withoutLog);
    std::printf("(span: first to last write, against %.3f s; the tool's wall time includes its start-up)\n",
                double(kLoops - 1) * kMsPerLoop / 1000.0);
    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    return tool.writes == kLoops && withLog.writes == kLoops && withoutLog.writes == kLoops ? 0 : 1;
}
