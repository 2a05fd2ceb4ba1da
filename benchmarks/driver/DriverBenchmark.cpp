// DriverBenchmark.cpp: one VizuvaduridEmitterFIFOWrite of a 256-word frame
// (127 TDI bytes), untraced, on master 1:
// - of the simulated card (the register model, its frame engine clocking
//   the TAP), against the figure the function-level simulator gave before
//   the master became a register model: at most 2 times it;
// - of a card of the sysfs backend on a fixture tree, whose BAR2 is a
//   regular file mapped the way a real card's resource file is, against a
//   plain loop of 256 volatile stores to the same file, mapped, in the same
//   run: less than 2 times it;
// - and the PCI reads a frame write makes once the master's CONTROL is
//   known (counted on a window that logs each access): one, STATUS.
// The exit status is 1 when a figure is missed.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "benchmarks/support/BenchmarkFigures.h"
#include "devices/Dalvo.h"
#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"
#include "platform/registers/BridgeRegisters.h"
#include "platform/registers/MasterRegisters.h"
#include "tests/platform/TestWindow.h"

namespace {

// The function-level simulator's median for this write, measured before the
// change (2026-12-22, three runs of 14.7 to 20.3 us at load average 42 to 48;
// the median of the three medians).
constexpr double kFunctionLevelNanoseconds = 16700;

// A card as the sysfs backend reaches it: a tree in a temporary folder whose
// config, resource and resourceN files stand in for the kernel's (a regular
// file maps like a BAR). BAR2's file is also mapped here, for the plain
// stores to compare with. Removed when it goes.
class SysfsCardTree {
public:
    SysfsCardTree()
    {
        char name[] = "/tmp/mastertest-sysfs-bench-XXXXXX";
        if (::mkdtemp(name) == nullptr)
            return;
        m_root = name;
        const std::filesystem::path device = m_root / "bus/pci/devices/0000:00:0a.0";
        std::filesystem::create_directories(device);
        // IDs 10B5:9030, memory decoding on; 64 bytes, as a user reads them.
        std::string config(64, '\0');
        config.replace(0, 6, "\xB5\x10\x30\x90\x02\x00", 6);
        std::ofstream(device / "config", std::ios::binary) << config;
        std::ofstream(device / "resource") << "0x00000000febf1000 0x00000000febf107f 0x0000000000040200\n"
                                              "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
                                              "0x00000000febf0000 0x00000000febf1fff 0x0000000000040200\n";
        // BAR0 with local space 0 as the card's EEPROM sets it up, which the
        // open checks.
        std::array<std::uint32_t, regs::bridge::kBarSize / 4> bridge{};
        bridge[regs::bridge::kLas0Range / 4] = regs::bridge::kLas0RangeNeeded;
        bridge[regs::bridge::kLas0Base / 4] = regs::bridge::kLas0BaseNeeded;
        bridge[regs::bridge::kLas0Descriptor / 4] = regs::bridge::kLas0DescriptorNeeded;
        std::ofstream(device / "resource0", std::ios::binary)
            .write(reinterpret_cast<const char *>(bridge.data()), std::streamsize(sizeof bridge));
        std::ofstream(device / "resource2", std::ios::binary) << std::string(regs::master::kBarSize, '\0');
        const int fd = ::open((device / "resource2").c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return;
        void *mapping = ::mmap(nullptr, regs::master::kBarSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (mapping != MAP_FAILED)
            m_bar2 = static_cast<volatile std::uint32_t *>(mapping);
    }
    ~SysfsCardTree()
    {
        if (m_bar2 != nullptr)
            ::munmap(const_cast<std::uint32_t *>(m_bar2), regs::master::kBarSize);
        if (!m_root.empty())
            std::filesystem::remove_all(m_root);
    }
    SysfsCardTree(const SysfsCardTree &) = delete;
    SysfsCardTree &operator=(const SysfsCardTree &) = delete;

    std::string Bench() const { return "sysfs:" + m_root.string(); }
    volatile std::uint32_t *Bar2() const { return m_bar2; }

private:
    std::filesystem::path m_root;
    volatile std::uint32_t *m_bar2 = nullptr;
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

// Master 1 of the card at 0/0a of a fresh bench (the default one, or the
// one `value` names), or null.
MasterDescriptor *OpenMaster1(benchmark::State &state, MasterDescriptor &master, const std::string &value = "")
{
    DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
    PlxDeviceHandle handle = nullptr;
    if (!bench::Configure(value).empty() || PlxPciDeviceOpen(&location, &handle) != PLX_STATUS_OK) {
        state.SkipWithError("the card did not open");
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

// The sysfs path: the sysfs backend maps the tree's resource files, and the
// driver writes through that window.
void BM_EmitterFifoWrite_MappedFile(benchmark::State &state)
{
    static const SysfsCardTree tree;
    MasterDescriptor descriptor{};
    MasterDescriptor *master = tree.Bar2() != nullptr ? OpenMaster1(state, descriptor, tree.Bench()) : nullptr;
    if (master == nullptr)
        return;
    g_mappedPort = tree.Bar2() + regs::master::kEmitterPort / 4;
    for (auto _ : state)
        benchmark::DoNotOptimize(VizuvaduridEmitterFIFOWrite(master, kFrame.data(), DALVO_FRAME_WORDS));
}

// The same 256 words stored straight to the emitter port of the same file,
// mapped: what the driver's write costs at the least.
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

// The reads of the second of two frame writes to master 1 of a card whose
// window logs every access; -1 when the card did not open.
int ReadsPerFrameWrite()
{
    auto card = std::make_shared<TestCard>(0, false);
    DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
    PlxDeviceHandle handle = nullptr;
    MasterDescriptor master{};
    if (!bench::Configure("sim:0/0a").empty() || PlxPciDeviceOpen(&location, &handle) != PLX_STATUS_OK ||
        !bench::ReplaceWindow(0, 0x0A, std::make_unique<TestWindow>(card)) ||
        VizuvaduridInit(&master, 1, handle) != PLX_STATUS_OK)
        return -1;
    VizuvaduridEmitterFIFOWrite(&master, kFrame.data(), DALVO_FRAME_WORDS);
    card->accesses.clear();
    VizuvaduridEmitterFIFOWrite(&master, kFrame.data(), DALVO_FRAME_WORDS);
    int reads = 0;
    for (const Access &access : card->accesses)
        reads += access.write ? 0 : 1;
    return reads;
}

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
        const int reads = ReadsPerFrameWrite();
        const bool readsMet = reads == 1;
        std::printf("PCI reads per frame write: %d  %s\n", reads, readsMet ? "met (1: STATUS)" : "MISSED (1: STATUS)");
        return modelMet && driverMet && readsMet;
    }

};

} // namespace

int main(int argc, char **argv)
{
    FigureReporter reporter;
    return RunWithFigures(argc, argv, reporter);
}
