// StartupMemory.cpp: a whole-run measurement on the simulated bench: the
// time from the process's start to the main dialog shown and painted, the
// resident memory after start-up, and the resident memory after every tenth
// of a long FIFO write run at ms/loop 1 (100,000 loops unless the first
// argument says otherwise), the Bus log taking every call as in the console.
// Exit status 1 when a figure is missed: start-up under 300 ms, resident
// memory under 60 MB, no growth with the loops.
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/BusLog.h"
#include "dialog/ControlIds.h"
#include "dialog/MasterTestDlg.h"
#include "platform/bench/Bench.h"

namespace {

// Milliseconds since the process started, from its start time in
// /proc/self/stat (clock ticks since boot) and the boot-time clock.
double MsSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string field;
    std::getline(stat, field, ')'); // pid and (comm), which may hold blanks
    for (int i = 3; i <= 22; ++i)
        stat >> field;
    const double startS = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9 - startS) * 1e3;
}

double ResidentMB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    const long loops = argc > 1 ? std::atol(argv[1]) : 100000;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    // The console starts from a folder that holds its start-up file.
    char folder[] = "/tmp/mastertest-startup-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 2;
    std::filesystem::current_path(folder);
    std::ofstream("plx-i2c.txt") << "a0 00 12 34\n";

    QApplication app(argc, argv);
    BusLog busLog;
    busLog.Start();
    CMasterTestDlg dialog;
    FirstPaint firstPaint;
    app.installEventFilter(&firstPaint);
    if (!dialog.Create())
        return 2;
    while (!firstPaint.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double startMs = MsSinceProcessStart();
    app.removeEventFilter(&firstPaint);
    const double startMB = ResidentMB();

    std::printf("start to painted dialog: %.0f ms (clock-tick resolution)\n", startMs);
    std::printf("resident after start-up: %.1f MB\n", startMB);

    dialog.GetDlgItem(ids::kMsPerLoop).SetWindowText("1");
    const long chunk = std::max(1L, loops / 10);
    dialog.GetDlgItem(ids::kLoopCount).SetWindowText(std::to_string(chunk));
    double firstChunkMB = 0;
    double lastMB = 0;
    for (long done = chunk; done <= loops; done += chunk) {
        dialog.OnFifoWrite();
        lastMB = ResidentMB();
        if (done == chunk)
            firstChunkMB = lastMB;
        std::printf("resident after %7ld loops: %.1f MB\n", done, lastMB);
    }
    const double growthMB = lastMB - firstChunkMB;

    bool met = true;
    auto verdict = [&met](bool ok, const char *what) {
        std::printf("  %-6s %s\n", ok ? "met" : "MISSED", what);
        met = met && ok;
    };
    verdict(startMs < 300, "start to a shown, painted dialog under 300 ms");
    verdict(lastMB < 60, "resident memory under 60 MB");
    verdict(growthMB < 1, "resident memory flat over the run (under 1 MB growth after the first tenth)");

    dialog.DestroyWindow();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
    return met ? 0 : 1;
}
