// DumpTest.cpp: the dump backend (MASTERTEST_BENCH=dump:FILE): a machine
// written as `lspci -xxx` writes it, read through libpci's dump method, and
// the dump files it refuses.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"
#include "tests/platform/plxapi/ConfigReads.h"

namespace fs = std::filesystem;

namespace {

// Two PLX 9030 cards, a PLX 9050 (same maker, another bridge) and the host
// bridge; the 9030 at 05:01 lies beyond the buses the console scans.
constexpr const char *kMachine =
    "00:00.0 Host bridge: Intel Corporation 440FX - 82441FX PMC [Natoma] (rev 02)\n"
    "00: 86 80 37 12 06 00 00 00 02 00 00 06 00 00 00 00\n"
    "10: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
    "\n"
    "00:02.0 Bridge: PLX Technology, Inc. PCI9050 Target PCI Interface Chip (rev 01)\n"
    "00: b5 10 50 90 03 00 80 02 01 00 80 06 00 00 00 00\n"
    "\n"
    "01:03.0 Bridge: PLX Technology, Inc. PCI9030 32-bit 33MHz PCI <-> IOBus Bridge (rev 01)\n"
    "00: b5 10 30 90 03 00 80 02 01 00 80 06 00 00 00 00\n"
    "10: 00 10 bf fe 01 e0 00 00 00 00 be fe 00 00 00 00\n"
    "\n"
    "03:1f.0 Bridge: PLX Technology, Inc. PCI9030 32-bit 33MHz PCI <-> IOBus Bridge (rev 01)\n"
    "00: b5 10 30 90 03 00 80 02 01 00 80 06 00 00 00 00\n"
    "\n"
    "05:01.0 Bridge: PLX Technology, Inc. PCI9030 32-bit 33MHz PCI <-> IOBus Bridge (rev 01)\n"
    "00: b5 10 30 90 03 00 80 02 01 00 80 06 00 00 00 00\n";

class DumpFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = fs::temp_directory_path() / ("mastertest-lspci-" + std::to_string(::getpid()) + ".txt");
        Write(kMachine);
    }
    void TearDown() override { fs::remove(m_path); }

    void Write(const std::string &text)
    {
        fs::remove(m_path);
        std::ofstream(m_path) << text;
    }
    std::string Bench() const { return "dump:" + m_path.string(); }

    fs::path m_path;
};

TEST_F(DumpFile, TheConsolesScanFindsExactlyTheTwo9030Cards)
{
    ASSERT_EQ(bench::Configure(Bench()), "");
    std::set<std::pair<unsigned, unsigned>> found;
    for (unsigned bus = 0; bus <= 3; ++bus)
        for (unsigned slot = 0; slot <= 31; ++slot)
            if (PlxPciConfigRegisterRead(bus, slot, 0, nullptr) == 0x903010B5)
                found.insert({bus, slot});
    EXPECT_EQ(found, (std::set<std::pair<unsigned, unsigned>>{{1, 3}, {3, 0x1F}}));
}

TEST_F(DumpFile, EachRegisterReadsAsTheDumpGivesItAndAllOnesElsewhere)
{
    ASSERT_EQ(bench::Configure(Bench()), "");
    const testsupport::ConfigRead cases[] = {
        {0, 0, 0, 0x12378086, PLX_STATUS_OK},
        {0, 2, 0, 0x905010B5, PLX_STATUS_OK},
        {1, 3, 0x10, 0xFEBF1000, PLX_STATUS_OK},
        {1, 3, 0x14, 0x0000E001, PLX_STATUS_OK},
        {5, 1, 0, 0x903010B5, PLX_STATUS_OK},
        {3, 0x1F, 0x10, 0xFFFFFFFF, PLX_STATUS_IO_ERROR}, // beyond its lines
        {0, 1, 0, 0xFFFFFFFF, PLX_STATUS_NO_DEVICE},
        {4, 0, 0, 0xFFFFFFFF, PLX_STATUS_NO_DEVICE},
    };
    testsupport::ExpectConfigReads(cases);
}

TEST_F(DumpFile, ACardOfTheDumpOpensWithoutRegisters)
{
    ASSERT_EQ(bench::Configure(Bench()), "");
    DeviceLocation location{0, 0, 1, 3, ""};
    PlxDeviceHandle handle = nullptr;
    ASSERT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
    EXPECT_EQ(location.deviceId, 0x9030u);
    EXPECT_EQ(location.vendorId, 0x10B5u);
    EXPECT_EQ(PlxPciBoardReset(handle), PLX_STATUS_UNSUPPORTED);
    DeviceLocation nothing{0, 0, 0, 1, ""};
    EXPECT_EQ(PlxPciDeviceOpen(&nothing, &handle), PLX_STATUS_NO_DEVICE);
}

TEST_F(DumpFile, ADumpThatCannotBeReadIsAMalformedBench)
{
    const struct {
        const char *text; // null: the dump is a named pipe without a writer
        const char *says;
    } cases[] = {
        {"01:03.0 Bridge\n00: b5 10 30 9\n", "libpci: dump: Malformed line"},
        {"01:03.0 Bridge\n00: b5 10 30 90", "libpci: dump: line too long or unterminated"},
        {nullptr, "cannot open: not a regular file"},
    };
    std::signal(SIGALRM, SIG_DFL);
    for (const auto &c : cases) {
        fs::remove(m_path);
        if (c.text != nullptr)
            Write(c.text);
        else
            ASSERT_EQ(::mkfifo(m_path.c_str(), 0600), 0);
        ::alarm(10); // a blocking open would end the test here
        const std::string error = bench::Configure(Bench());
        ::alarm(0);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(m_path.string()), std::string::npos) << error;
    }
}

// libpci writes each byte of a line at the line's offset plus its place
// without a check below zero or beyond its buffer: each offset is checked
// first, and the line that breaks the rule is named.
TEST_F(DumpFile, AnOffsetThatIsNotHexadecimalBelow0x1000IsAMalformedBench)
{
    const struct {
        const char *line;
        int number; // of the line in the dump
    } cases[] = {
        {"80000000: b5 10 30 90", 2}, {"ffffffff: b5 10 30 90", 2}, {"-10: b5 10 30 90", 2},
        {"ffffff00: b5 10 30 90", 2}, {"1000: 00", 2},           {"+10: 00", 2},
        {"0x10: 00", 2},
    };
    for (const auto &c : cases) {
        Write(std::string("00:0a.0 x\n") + c.line + "\n");
        const std::string error = bench::Configure(Bench());
        EXPECT_NE(error.find("line " + std::to_string(c.number) + ": \"" + std::string(c.line).substr(0, std::string(c.line).find(':')) +
                             "\" is not an offset in hexadecimal below 1000"),
                  std::string::npos)
            << c.line << ": " << error;
    }
    // The highest offset a configuration space has is taken.
    Write("00:0a.0 x\n00: b5 10 30 90\nffc: 12 34 56 78\n");
    ASSERT_EQ(bench::Configure(Bench()), "");
    EXPECT_EQ(PlxPciConfigRegisterRead(0, 0x0A, 0, nullptr), 0x903010B5u);
}

} // namespace
