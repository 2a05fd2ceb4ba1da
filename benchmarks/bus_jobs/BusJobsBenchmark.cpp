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
// - the short jobs, where the host's own time weighs most: the I2C
//   transfer `w1@0x50 0x00 r32` (a register read of 32 bytes) at the same
//   clocks, and the JTAG chain scan of three TAPs at TCK 1, 10 and 50 MHz,
//   each limited by the cells of the frames it sent, median of 201 runs.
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
#include "ops/I2cTransfer.h"
#include "ops/JtagScan.h"
#include "platform/bench/Bench.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr double kGoal = 1.2;
constexpr double kWriteCycleSeconds = 0.005; // the simulated 24c256's (docs/bench.md)

// Cells of the jobs, as the frames clock them (docs/frames.md: one cell a
// clock period; an I2C byte slot is 9 cells).
constexpr std::uint64_t kSlot = 9;
// The scan of the bench below: quick writes everywhere but 0x30-0x37 and
// 0x50-0x5F, which take a byte read; a read probe nobody acknowledges ends
// with STOP right after its address, its read slot passed over (no bus
// time), so only the one at 0x50 (the 24c256) clocks its read.
constexpr std::uint64_t ScanCells()
{
    const std::uint64_t reads = 8 + 16;
    const std::uint64_t answeredReads = 1;
    const std::uint64_t writes = (0x77 - 0x08 + 1) - reads;
    return writes * (1 + kSlot + 1) + answeredReads * (1 + 2 * kSlot + 1) +
           (reads - answeredReads) * (1 + kSlot + 1);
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

// The cells of the frames a job sent, as their length words give them.
std::uint64_t CellsSent(const ops::BusTrace &trace)
{
    std::uint64_t cells = 0;
    for (std::size_t at = 0; at + 1 < trace.sent.size();) {
        cells += trace.sent[at + 1] >> DALVO_FRAME_CELLS_SHIFT & DALVO_FRAME_CELLS_MASK;
        at += frame::kHeaderWords + (trace.sent[at] & DALVO_FRAME_PAYLOAD_MASK);
    }
    return cells;
}

// A job of a few hundred cells, `runs` times: the median against the bus
// time of the cells it sent (the same every run). `job` returns what went
// wrong, or "".
template <typename Job>
bool ShortJobRow(std::vector<Row> &rows, const char *name, const ops::MasterRef &master, std::uint32_t hz, Job job)
{
    constexpr int kRuns = 201;
    std::vector<double> times;
    std::uint64_t cells = 0;
    for (int run = 0; run < kRuns; ++run) {
        ops::BusTrace trace;
        const ops::BusMaster bus{master, &trace, hz};
        const auto start = Clock::now();
        const std::string error = job(bus);
        times.push_back(Seconds(Clock::now() - start).count());
        if (!error.empty()) {
            std::fprintf(stderr, "%s: %s\n", name, error.c_str());
            return false;
        }
        cells = CellsSent(trace);
    }
    const double limit = double(cells) / hz;
    rows.push_back({name, hz, limit, Median(times), BareSleep(limit)});
    return true;
}

// The I2C register read and the JTAG chain scan at each clock.
bool ShortJobs(std::vector<Row> &rows, const ops::MasterRef &master)
{
    bool ok = true;
    for (const std::uint32_t hz : {100000u, 400000u, 1000000u}) {
        std::uint32_t held = 0;
        if (ops::BusClock(master, frame::CellKind::I2c, hz, held) || held != hz)
            return false;
        ok = ShortJobRow(rows, "i2c-transfer w1@0x50 0x00 r32", master, hz, [](const ops::BusMaster &bus) {
            const std::string words[] = {"w1@0x50", "0x00", "r32"};
            std::vector<ops::I2cMessage> messages;
            if (std::string error = ops::ParseI2cMessages(words, messages); !error.empty())
                return error;
            const ops::I2cTransferResult result = ops::TransferI2c(bus, messages);
            return !result.error && result.nackMessage != 0 ? std::string("not acknowledged") : result.error.text;
        }) && ok;
    }
    for (const std::uint32_t hz : {1000000u, 10000000u, 50000000u}) {
        std::uint32_t held = 0;
        if (ops::BusClock(master, frame::CellKind::Jtag, hz, held) || held != hz)
            return false;
        ok = ShortJobRow(rows, "jtag-scan (3 TAPs)", master, hz, [](const ops::BusMaster &bus) {
            const ops::JtagScanResult result = ops::ScanJtag(bus);
            return !result.error && result.devices.size() != 3 ? std::string("not 3 TAPs") : result.error.text;
        }) && ok;
    }
    return ok;
}

} // namespace

int main()
{
    std::printf("Load average: %s\n", LoadAverage().c_str());
    if (std::string error = bench::Configure(
            "sim:0/0a+m2:i2c=50:24c256+m2:i2c=48:lm75+m2:jtag=4BA00477/4+m2:jtag=-/5+m2:jtag=06413041/8+timed"); !error.empty()) {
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
        if (ops::Failure error = ops::BusClock(*master, frame::CellKind::I2c, hz, held); error || held != hz) {
            std::fprintf(stderr, "clock %u: %s\n", hz, error.text.c_str());
            return 1;
        }
        const ops::BusMaster bus{*master, nullptr, hz};

        std::vector<double> scans;
        for (int run = 0; run < 21; ++run) {
            const auto start = Clock::now();
            const ops::I2cScanResult result = ops::ScanI2c(bus);
            scans.push_back(Seconds(Clock::now() - start).count());
            if (result.error || result.present != std::vector<std::uint8_t>{0x48, 0x50}) {
                std::fprintf(stderr, "scan: %s\n", result.error.text.c_str());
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
            ops::Failure error = ops::WriteEeprom(eeprom, image);
            if (!error)
                error = ops::ReadEeprom(eeprom, memory);
            eeproms.push_back(Seconds(Clock::now() - start).count());
            if (error || memory != image) {
                std::fprintf(stderr, "eeprom: %s\n", !error ? "the memory differs" : error.text.c_str());
                failed = true;
            }
            image[std::size_t(run) * 1000] ^= 0x5A; // every run writes something new
        }
        const double eepromLimit = double(WriteCells() + VerifyCells()) / hz + double(kPages) * kWriteCycleSeconds;
        rows.push_back({"eeprom write+verify 24c256", hz, eepromLimit, Median(eeproms), BareSleep(eepromLimit)});
    }

    if (!ShortJobs(rows, *master))
        failed = true;

    std::printf("\n%-30s %10s %12s %13s %12s %7s %7s\n", "job", "clock", "limit (ms)", "measured (ms)",
                "sleep (ms)", "ratio", "sleep");
    for (const Row &row : rows) {
        const double ratio = row.measured / row.limit;
        failed = failed || ratio > kGoal;
        std::printf("%-30s %6u kHz %12.4f %13.4f %12.4f %7.3f %7.3f%s\n", row.job.c_str(), row.hz / 1000,
                    row.limit * 1e3, row.measured * 1e3, row.sleep * 1e3, ratio, row.sleep / row.limit,
                    ratio > kGoal ? "  MISSED" : "");
    }
    std::printf("\nGoal: each job at most %.1f times its limit. Load average: %s\n", kGoal, LoadAverage().c_str());
    return failed ? 1 : 0;
}
