// BusJobsBenchmark.cpp: whole runs of the bus jobs on a simulated card that
// takes bus time (+timed), a 24c256 at 0x50 and an LM75 at 0x48 on master
// 2, each against its bus-time limit: the cells the job must clock at the
// bus clock, and for an EEPROM write its write cycles (5 ms a page). In
// the same run, a bare sleep of each limit shows what the host itself adds
// to a wait that long. At 100 kHz, 400 kHz and 1 MHz:
// - the I2C scan (0x08-0x77: 88 quick writes of 11 cells, 24 byte reads of
//   20), median of 21 runs;
// - an EEPROM write and verify of a whole 24c256 (512 pages of START, three
//   address bytes, 64 data bytes and STOP, each followed by its write cycle
//   and one acknowledged poll of 11 cells; then one sequential read of
//   32768 bytes after its address), median of 3 runs.
// Goal: at most 1.2 times the limit; the exit status is 1 when a job
// misses it (or fails).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/support/BenchmarkFigures.h"
#include "ops/Cards.h"
#include "ops/Eeprom.h"
#include "ops/I2cScan.h"
#include "platform/bench/Bench.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr double kGoal = 1.2;
constexpr double kWriteCycleSeconds = 0.005; // the simulated 24c256's (docs/bench.md)

// Cells of the jobs, as the frames clock them (docs/frames.md: one cell a
// clock period; an I2C byte slot is 9 cells).
constexpr std::uint64_t kSlot = 9;
constexpr std::uint64_t ScanCells()
{
    const std::uint64_t reads = 8 + 16; // 0x30-0x37, 0x50-0x5F
    const std::uint64_t writes = (0x77 - 0x08 + 1) - reads;
    return writes * (1 + kSlot + 1) + reads * (1 + 2 * kSlot + 1);
}
constexpr std::uint64_t kPages = 32768 / 64;
constexpr std::uint64_t WriteCells()
{
    const std::uint64_t page = 1 + 3 * kSlot + 64 * kSlot + 1;
    const std::uint64_t poll = 1 + kSlot + 1;
    return kPages * (page + poll);
}
constexpr std::uint64_t VerifyCells()
{
    return 1 + 3 * kSlot + 1 + kSlot + 32768 * kSlot + 1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double BareSleep(double seconds)
{
    const auto start = Clock::now();
    std::this_thread::sleep_for(Seconds(seconds));
    return Seconds(Clock::now() - start).count();
}

struct Row {
    std::string job;
    std::uint32_t hz;
    double limit;
    double measured;
    double sleep;
};

} // namespace

int main()
{
    std::printf("Load average: %s\n", LoadAverage().c_str());
    if (std::string error = bench::Configure("sim:0/0a+m2:i2c=50:24c256+m2:i2c=48:lm75+timed"); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    ops::CardSet cards;
    cards.Start();
    const std::optional<ops::MasterRef> master = cards.Master(0, 2);
    if (!master) {
        std::fprintf(stderr, "no master 2 on the simulated card\n");
        return 1;
    }
    std::vector<std::uint8_t> image(32768);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = std::uint8_t(i * 131 + (i >> 8));

    std::vector<Row> rows;
    bool failed = false;
    for (const std::uint32_t hz : {100000u, 400000u, 1000000u}) {
        std::uint32_t held = 0;
        if (std::string error = ops::BusClock(*master, frame::CellKind::I2c, hz, held); !error.empty() || held != hz) {
            std::fprintf(stderr, "clock %u: %s\n", hz, error.c_str());
            return 1;
        }
        const ops::BusMaster bus{*master, nullptr, hz};

        std::vector<double> scans;
        for (int run = 0; run < 21; ++run) {
            const auto start = Clock::now();
            const ops::I2cScanResult result = ops::ScanI2c(bus);
            scans.push_back(Seconds(Clock::now() - start).count());
            if (!result.error.empty() || result.present != std::vector<std::uint8_t>{0x48, 0x50}) {
                std::fprintf(stderr, "scan: %s\n", result.error.c_str());
                failed = true;
            }
        }
        const double scanLimit = double(ScanCells()) / hz;
        rows.push_back({"i2c-scan", hz, scanLimit, Median(scans), BareSleep(scanLimit)});

        std::vector<double> eeproms;
        const ops::Eeprom eeprom{bus, ops::FindEepromType("24c256"), 0x50, {}};
        for (int run = 0; run < 3; ++run) {
            std::vector<std::uint8_t> memory;
            const auto start = Clock::now();
            std::string error = ops::WriteEeprom(eeprom, image);
            if (error.empty())
                error = ops::ReadEeprom(eeprom, memory);
            eeproms.push_back(Seconds(Clock::now() - start).count());
            if (!error.empty() || memory != image) {
                std::fprintf(stderr, "eeprom: %s\n", error.empty() ? "the memory differs" : error.c_str());
                failed = true;
            }
            image[std::size_t(run) * 1000] ^= 0x5A; // every run writes something new
        }
        const double eepromLimit = double(WriteCells() + VerifyCells()) / hz + double(kPages) * kWriteCycleSeconds;
        rows.push_back({"eeprom write+verify 24c256", hz, eepromLimit, Median(eeproms), BareSleep(eepromLimit)});
    }

    std::printf("\n%-28s %9s %12s %12s %12s %7s %7s\n", "job", "clock", "limit (s)", "measured (s)", "sleep (s)",
                "ratio", "sleep");
    for (const Row &row : rows) {
        const double ratio = row.measured / row.limit;
        failed = failed || ratio > kGoal;
        std::printf("%-28s %6u kHz %12.4f %12.4f %12.4f %7.3f %7.3f%s\n", row.job.c_str(), row.hz / 1000, row.limit,
                    row.measured, row.sleep, ratio, row.sleep / row.limit, ratio > kGoal ? "  MISSED" : "");
    }
    std::printf("\nGoal: each job at most %.1f times its limit. Load average: %s\n", kGoal, LoadAverage().c_str());
    return failed ? 1 : 0;
}
