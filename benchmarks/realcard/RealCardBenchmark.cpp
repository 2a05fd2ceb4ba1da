// RealCardBenchmark.cpp: the real-card path, measured side by side in one
// run, with the load average:
// - one VizuvaduridEmitterFIFOWrite of a 12-word I2C frame on master 1 of a
//   simulated card whose window is (a) its register model, (b) the real
//   resource window over files with every access trapped and served by the
//   model, (c) the real resource window over files, untrapped: plain stores
//   to mapped memory;
// - PlxPciDeviceOpen of a fixture card on a fresh sysfs bench (the lock on
//   config and its holder file, the driver, resource and decoding checks,
//   the mapping and the bridge's check) beside the mapping alone (a
//   ResourceWindow of the same two BARs). Goal: the open under 1 ms.
// The exit status is 1 when the open misses its goal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/support/BenchmarkFigures.h"
#include "devices/Dalvo.h"
#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"
#include "platform/machine/ResourceWindow.h"
#include "tests/platform/plxapi/SysfsTree.h"
#include "tests/support/trap/TrappedWindow.h"

namespace {

// The I2C frame of "A0 00 12 34" (docs/frames.md): 12 words.
std::vector<std::uint32_t> Frame()
{
    const std::uint8_t bytes[] = {0xA0, 0x00, 0x12, 0x34};
    std::vector<std::uint32_t> words(DALVO_FRAME_WORDS);
    words.resize(std::size_t(I2ctoDalvo(bytes, words.data(), 4)));
    return words;
}

enum class Window { Model, Trapped, PlainStores };

void FifoWrite(benchmark::State &state, Window kind)
{
    if (bench::Configure("sim:0/0a") != "") {
        state.SkipWithError("no simulated bench");
        return;
    }
    DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
    PlxDeviceHandle handle = nullptr;
    PlxPciDeviceOpen(&location, &handle);
    if (kind == Window::Trapped && !testsupport::TrapCardWindow(0, 0x0A)) {
        state.SkipWithError("the mapping cannot be trapped here");
        return;
    }
    std::unique_ptr<testsupport::SysfsTree> files;
    if (kind == Window::PlainStores) {
        files = std::make_unique<testsupport::SysfsTree>("0000:00:0a.0 10b5:9030 bar0=0x1000 bar2=0x2000\n");
        bench::BarTable bars{};
        bars[0] = {0xFE000000, 0x80, false};
        bars[2] = {0xFE020000, 0x2000, false};
        std::vector<std::string> notes;
        bench::ReplaceWindow(0, 0x0A,
                             std::make_unique<bench::ResourceWindow>(
                                 files->File("0000:00:0a.0", "config").parent_path().string(), bars, notes));
    }
    MasterDescriptor master{};
    VizuvaduridInit(&master, 1, handle);
    if (kind != Window::PlainStores)
        VizuvaduridReset(&master);
    const std::vector<std::uint32_t> frame = Frame();
    if (VizuvaduridEmitterFIFOWrite(&master, frame.data(), std::int32_t(frame.size())) != PLX_STATUS_OK) {
        state.SkipWithError("the FIFO write fails");
        return;
    }
    std::uint64_t written = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VizuvaduridEmitterFIFOWrite(&master, frame.data(), std::int32_t(frame.size())));
        // The receiver FIFO fills with what the bus sends back: emptied
        // now and then, outside the measured write (memory has no FIFO).
        if (kind != Window::PlainStores && ++written % 32 == 0) {
            state.PauseTiming();
            VizuvaduridReset(&master);
            state.ResumeTiming();
        }
    }
}

void BM_FifoWriteRegisterModel(benchmark::State &state) { FifoWrite(state, Window::Model); }
void BM_FifoWriteTrappedMapping(benchmark::State &state) { FifoWrite(state, Window::Trapped); }
void BM_FifoWritePlainStores(benchmark::State &state) { FifoWrite(state, Window::PlainStores); }

constexpr const char *kCard = "0000:01:03.0 10b5:9030 command=0002 bar0=0x80 bar2=0x2000\n";

void BM_OpenFixtureCard(benchmark::State &state)
{
    const testsupport::SysfsTree tree(kCard);
    for (auto _ : state) {
        std::string error;
        auto fresh = bench::Bench::Make("sysfs:" + tree.Root(), error);
        DeviceLocation location{0x9030, 0x10B5, 1, 3, ""};
        PlxDeviceHandle handle = nullptr;
        if (!fresh || fresh->Open(&location, &handle) != PLX_STATUS_OK) {
            state.SkipWithError("the fixture card does not open");
            return;
        }
        state.PauseTiming();
        fresh.reset(); // the lock goes with the bench
        state.ResumeTiming();
    }
}

void BM_MapFixtureBarsOnly(benchmark::State &state)
{
    const testsupport::SysfsTree tree(kCard);
    const std::string folder = tree.File("0000:01:03.0", "config").parent_path().string();
    bench::BarTable bars{};
    bars[0] = {0xFE000000, 0x80, false};
    bars[2] = {0xFE020000, 0x2000, false};
    for (auto _ : state) {
        std::vector<std::string> notes;
        bench::ResourceWindow window(folder, bars, notes);
        benchmark::DoNotOptimize(window.BarSize(2));
    }
}

BENCHMARK(BM_FifoWriteRegisterModel)->Unit(benchmark::kNanosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FifoWriteTrappedMapping)->Unit(benchmark::kNanosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FifoWritePlainStores)->Unit(benchmark::kNanosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenFixtureCard)->Unit(benchmark::kNanosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MapFixtureBarsOnly)->Unit(benchmark::kNanosecond)->Repetitions(5)->ReportAggregatesOnly(true);

class FigureReporter : public FigureReporterBase {
public:
    bool PrintFigures() const
    {
        const double model = Time("BM_FifoWriteRegisterModel");
        const double trapped = Time("BM_FifoWriteTrappedMapping");
        const double plain = Time("BM_FifoWritePlainStores");
        const double open = Time("BM_OpenFixtureCard");
        const double map = Time("BM_MapFixtureBarsOnly");
        std::printf("\n12-word FIFO write: register model %.2f us, trapped mapping %.2f us (%.0fx), plain stores %.2f us\n",
                    model / 1000, trapped / 1000, model > 0 ? trapped / model : 0.0, plain / 1000);
        std::printf("open of a fixture card: %.1f us (lock and checks %.1f us over the mapping's %.1f us); goal under "
                    "1000 us: %s\n",
                    open / 1000, (open - map) / 1000, map / 1000, open > 0 && open < 1e6 ? "met" : "MISSED");
        return open > 0 && open < 1e6;
    }
};

} // namespace

int main(int argc, char **argv)
{
    FigureReporter reporter;
    return RunWithFigures(argc, argv, reporter);
}
