// DriverBenchmark.cpp: one VizuvaduridEmitterFIFOWrite of a 256-word frame
// (127 TDI bytes) on master 1 of the simulated card, untraced.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "Bench.h"
#include "Dalvo.h"
#include "PlxApi.h"

namespace {

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void BM_EmitterFifoWrite_Simulated(benchmark::State &state)
{
    if (const std::string wrong = bench::Configure(""); !wrong.empty()) {
        state.SkipWithError(wrong.c_str());
        return;
    }
    DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
    PlxDeviceHandle handle = nullptr;
    MasterDescriptor master{};
    if (PlxPciDeviceOpen(&location, &handle) != PLX_STATUS_OK || VizuvaduridInit(&master, 1, handle) != PLX_STATUS_OK) {
        state.SkipWithError("the simulated card did not open");
        return;
    }
    std::array<std::uint8_t, 127> tdi{};
    for (std::size_t i = 0; i < tdi.size(); ++i)
        tdi[i] = std::uint8_t(i * 37);
    std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
    if (TditoDalvo(tdi.data(), words.data(), int32_t(tdi.size())) != DALVO_FRAME_WORDS) {
        state.SkipWithError("the frame is not 256 words");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(VizuvaduridEmitterFIFOWrite(&master, words.data(), DALVO_FRAME_WORDS));
}

BENCHMARK(BM_EmitterFifoWrite_Simulated)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    std::printf("load average: %s\n", LoadAverage().c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    return 0;
}
