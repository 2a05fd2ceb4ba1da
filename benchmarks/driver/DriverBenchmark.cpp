// DriverBenchmark.cpp: one VizuvaduridEmitterFIFOWrite of a 256-word frame
// (127 TDI bytes), untraced, on master 1:
// - of the simulated card (the register model, its frame engine clocking
//   the TAP), against the figure the function-level simulator gave before
//   the master became a register model: at most 2 times it;
// - of a card whose BAR2 is a mapped regular file, the way a real card's
//   resource file is mapped, against a plain loop of 256 volatile stores to
//   the same mapping in the same run: less than 2 times it.
// The exit status is 1 when a figure is missed.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "benchmarks/support/BenchmarkFigures.h"
#include "devices/Dalvo.h"
#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"
#include "platform/bench/MasterRegisters.h"

namespace {

// The function-level simulator's median for this write, measured before the
// change (2026-12-22, three runs of 14.7 to 20.3 us at load average 42 to 48;
// the median of the three medians).
constexpr double kFunctionLevelNanoseconds = 16700;

// BAR2 as a mapped temporary file: volatile 32-bit loads and stores, as the
// sysfs backend reaches a memory BAR.
class MappedFileWindow final : public bench::RegisterWindow {
public:
    MappedFileWindow()
    {
        char path[] = "/tmp/mastertest-bar2-XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd < 0)
            return;
        ::unlink(path);
        if (::ftruncate(fd, regs::master::kBarSize) == 0) {
            void *mapping = ::mmap(nullptr, regs::master::kBarSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (mapping != MAP_FAILED)
                m_registers = static_cast<volatile std::uint32_t *>(mapping);
        }
        ::close(fd);
    }
    ~MappedFileWindow() override
    {
        if (m_registers != nullptr)
            ::munmap(const_cast<std::uint32_t *>(m_registers), regs::master::kBarSize);
    }
    volatile std::uint32_t *Registers() const { return m_registers; }

    std::uint32_t BarSize(std::uint32_t bar) const override
    {
        return bar == regs::master::kBar && m_registers != nullptr ? regs::master::kBarSize : 0;
    }
    PlxStatus Read32(std::uint32_t, std::uint32_t offset, std::uint32_t &value) override
    {
        value = m_registers[offset / 4];
        return PLX_STATUS_OK;
    }
    PlxStatus Write32(std::uint32_t, std::uint32_t offset, std::uint32_t value) override
    {
        m_registers[offset / 4] = value;
        return PLX_STATUS_OK;
    }
    PlxStatus ReadPort32(std::uint32_t, std::uint32_t offset, std::span<std::uint32_t> words) override
    {
        for (std::uint32_t &word : words)
            word = m_registers[offset / 4];
        return PLX_STATUS_OK;
    }
    PlxStatus WritePort32(std::uint32_t, std::uint32_t offset, std::span<const std::uint32_t> words) override
    {
        volatile std::uint32_t *port = m_registers + offset / 4;
        for (const std::uint32_t word : words)
            *port = word;
        return PLX_STATUS_OK;
    }

private:
    volatile std::uint32_t *m_registers = nullptr;
};

std::array<std::uint32_t, DALVO_FRAME_WORDS> Frame()
{
    std::array<std::uint8_t, 127> tdi{};
    for (std::size_t i = 0; i < tdi.size(); ++i)
        tdi[i] = std::uint8_t(i * 37);
    std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
    TditoDalvo(tdi.data(), words.data(), int32_t(tdi.size()));
    return words;
}

const std::array<std::uint32_t, DALVO_FRAME_WORDS> kFrame = Frame();

// Master 1 of the card at 0/0a of a fresh default bench, or null.
MasterDescriptor *OpenMaster1(benchmark::State &state, MasterDescriptor &master, MappedFileWindow *bar2 = nullptr)
{
    DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
    PlxDeviceHandle handle = nullptr;
    if (!bench::Configure("").empty() || PlxPciDeviceOpen(&location, &handle) != PLX_STATUS_OK) {
        state.SkipWithError("the simulated card did not open");
        return nullptr;
    }
    if (bar2 != nullptr && (bar2->Registers() == nullptr ||
                            !bench::ReplaceWindow(0, 0x0A, std::unique_ptr<bench::RegisterWindow>(bar2)))) {
        state.SkipWithError("the mapped file could not stand in for BAR2");
        return nullptr;
    }
    if (VizuvaduridInit(&master, 1, handle) != PLX_STATUS_OK) {
        state.SkipWithError("master 1 did not initialise");
        return nullptr;
    }
    return &master;
}

void BM_EmitterFifoWrite_Simulated(benchmark::State &state)
{
    MasterDescriptor descriptor{};
    MasterDescriptor *master = OpenMaster1(state, descriptor);
    if (master == nullptr)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(VizuvaduridEmitterFIFOWrite(master, kFrame.data(), DALVO_FRAME_WORDS));
}

volatile std::uint32_t *g_mappedPort = nullptr;

void BM_EmitterFifoWrite_MappedFile(benchmark::State &state)
{
    auto *bar2 = new MappedFileWindow; // the card owns it from ReplaceWindow on
    MasterDescriptor descriptor{};
    MasterDescriptor *master = OpenMaster1(state, descriptor, bar2);
    if (master == nullptr)
        return;
    g_mappedPort = bar2->Registers();
    for (auto _ : state)
        benchmark::DoNotOptimize(VizuvaduridEmitterFIFOWrite(master, kFrame.data(), DALVO_FRAME_WORDS));
}

// The same 256 words stored straight to the emitter port of the same
// mapping: what the driver's write costs at the least.
void BM_VolatileStores_MappedFile(benchmark::State &state)
{
    volatile std::uint32_t *port = g_mappedPort;
    if (port == nullptr) {
        state.SkipWithError("the mapped-file write did not run first");
        return;
    }
    for (auto _ : state) {
        for (const std::uint32_t word : kFrame)
            *port = word;
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_EmitterFifoWrite_Simulated)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_EmitterFifoWrite_MappedFile)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_VolatileStores_MappedFile)->Unit(benchmark::kNanosecond);

class FigureReporter : public FigureReporterBase {
public:
    // One line per figure; false when one is missed or did not run.
    bool PrintFigures() const
    {
        const double model = Time("BM_EmitterFifoWrite_Simulated");
        const double driver = Time("BM_EmitterFifoWrite_MappedFile");
        const double stores = Time("BM_VolatileStores_MappedFile");
        const bool modelMet = model > 0 && model <= 2 * kFunctionLevelNanoseconds;
        const bool driverMet = driver > 0 && stores > 0 && driver < 2 * stores;
        std::printf("\nregister model %.0f ns, function-level simulator before the change %.0f ns: %.2fx  %s\n", model,
                    kFunctionLevelNanoseconds, model / kFunctionLevelNanoseconds,
                    modelMet ? "met (<= 2x)" : "MISSED (<= 2x)");
        std::printf("driver on a mapped file %.0f ns, 256 volatile stores %.0f ns: %.2fx  %s\n", driver, stores,
                    stores > 0 ? driver / stores : 0.0, driverMet ? "met (< 2x)" : "MISSED (< 2x)");
        return modelMet && driverMet;
    }

};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    std::printf("load average: %s\n", LoadAverage().c_str());
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    return reporter.PrintFigures() ? 0 : 1;
}
