// I2cDevBenchmark.cpp: what serving /dev/i2c-N costs the host per
// transfer: an I2C_SMBUS read of a byte (i2cget's) and a one-byte
// I2C_RDWR read, from the first request to the reply, with every round of
// CUSE's retry protocol (the copies the kernel would make are plain
// memcpy here), run on the simulated card's instant bus, so that only the
// handler, the operations core and the device library count. Beside it,
// the bus time of the same transfer at 400 kHz.
// Goal: under 5 us a transfer; the exit status is 1 when missed.
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "benchmarks/support/BenchmarkFigures.h"
#include "ops/Cards.h"
#include "ops/I2cDevIoctl.h"
#include "platform/bench/Bench.h"

namespace {

constexpr double kGoalNs = 5000;
constexpr std::uint32_t kFastModeHz = 400000;
// Cells at the bus clock (docs/frames.md: a byte slot is 9 cells, START and
// STOP one each): i2cget's byte read is START, address, command, repeated
// START, address, byte, STOP; a one-byte read START, address, byte, STOP.
constexpr std::uint64_t kSmbusByteCells = 1 + 9 + 9 + 1 + 9 + 9 + 1;
constexpr std::uint64_t kReadByteCells = 1 + 9 + 9 + 1;

ops::CardSet *s_cards = nullptr;

// The kernel's side of an unrestricted ioctl, over this process's memory.
long Ioctl(ops::I2cDevBus &bus, ops::I2cDevClient &client, std::uint32_t command, void *argument)
{
    std::vector<std::uint8_t> in;
    std::vector<ops::UserRegion> out;
    std::size_t outSize = 0;
    for (;;) {
        const ops::I2cDevIoctlReply reply =
            ops::I2cDevIoctl(bus, client, command, reinterpret_cast<std::uintptr_t>(argument), in, outSize);
        if (!reply.retry) {
            std::size_t at = 0;
            for (const ops::UserRegion &region : out) {
                if (reply.result >= 0)
                    std::memcpy(reinterpret_cast<void *>(region.address), reply.outData.data() + at, region.length);
                at += region.length;
            }
            return reply.result;
        }
        in.clear();
        for (const ops::UserRegion &region : reply.in) {
            const auto *bytes = reinterpret_cast<const std::uint8_t *>(region.address);
            in.insert(in.end(), bytes, bytes + region.length);
        }
        out = reply.out;
        outSize = 0;
        for (const ops::UserRegion &region : out)
            outSize += region.length;
    }
}

ops::I2cDevBus Bus()
{
    return ops::I2cDevBus(ops::BusMaster{s_cards->Master(0, 1).value(), nullptr, decode::kI2cClockHz});
}

void SmbusReadByteData(benchmark::State &state)
{
    ops::I2cDevBus bus = Bus();
    ops::I2cDevClient client;
    client.address = 0x50;
    i2c_smbus_data data{};
    i2c_smbus_ioctl_data call{I2C_SMBUS_READ, 0x10, I2C_SMBUS_BYTE_DATA, &data};
    for (auto _ : state)
        if (Ioctl(bus, client, I2C_SMBUS, &call) != 0)
            state.SkipWithError("the read failed");
    benchmark::DoNotOptimize(data.byte);
}
BENCHMARK(SmbusReadByteData)->Repetitions(5)->ReportAggregatesOnly(true);

void RdwrReadOneByte(benchmark::State &state)
{
    ops::I2cDevBus bus = Bus();
    ops::I2cDevClient client;
    std::uint8_t byte = 0;
    i2c_msg message{0x50, I2C_M_RD, 1, &byte};
    i2c_rdwr_ioctl_data rdwr{&message, 1};
    for (auto _ : state)
        if (Ioctl(bus, client, I2C_RDWR, &rdwr) != 1)
            state.SkipWithError("the read failed");
    benchmark::DoNotOptimize(byte);
}
BENCHMARK(RdwrReadOneByte)->Repetitions(5)->ReportAggregatesOnly(true);

class Figures : public FigureReporterBase {
public:
    bool PrintFigures() const
    {
        bool met = true;
        std::printf("\n%-22s %12s %14s %8s\n", "transfer", "handler", "bus at 400kHz", "goal");
        const struct {
            const char *name;
            std::uint64_t cells;
        } rows[] = {{"SmbusReadByteData", kSmbusByteCells}, {"RdwrReadOneByte", kReadByteCells}};
        for (const auto &row : rows) {
            const double ns = Time(row.name);
            const double busNs = double(ops::BusTime(row.cells, kFastModeHz).count());
            const bool ok = ns > 0 && ns < kGoalNs;
            met = met && ok;
            std::printf("%-22s %9.2f us %11.1f us %8s\n", row.name, ns / 1000, busNs / 1000, ok ? "met" : "MISSED");
        }
        return met;
    }
};

} // namespace

int main(int argc, char **argv)
{
    bench::Configure("sim:0/0a");
    ops::CardSet cards;
    cards.Start();
    if (!cards.Master(0, 1)) {
        std::fprintf(stderr, "no card on the simulated bench\n");
        return 1;
    }
    s_cards = &cards;
    Figures figures;
    return RunWithFigures(argc, argv, figures);
}
