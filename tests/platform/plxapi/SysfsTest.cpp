// SysfsTest.cpp: the sysfs backend (libpci's sysfs method, the BARs of a
// 9030 card through its resource files) against fixture trees written from
// a few lines of text, and against this machine's /sys (reads only: a
// reset of a real device is never tried here).
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>

#include "devices/Dalvo.h"
#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"
#include "tests/platform/plxapi/ConfigReads.h"
#include "tests/platform/plxapi/SysfsTree.h"

namespace fs = std::filesystem;
using testsupport::SysfsTree;

namespace {

// Positions not listed have no device.
constexpr const char *kDevices = "0000:01:03.0 10b5:9030 reset\n"
                                 "0000:00:02.0 1234:abcd\n"
                                 "0000:02:05.1 10b5:9030\n"; // function 1 only: position 02/05 is empty

class SysfsFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(bench::Configure("sysfs:" + m_tree.Root()), ""); }

    SysfsTree m_tree{kDevices};
};

TEST_F(SysfsFixture, ReadsRegisterZeroLittleEndianAndAllOnesWhereNothingIs)
{
    const testsupport::ConfigRead cases[] = {
        {1, 3, 0, 0x903010B5, PLX_STATUS_OK},
        {0, 2, 0, 0xABCD1234, PLX_STATUS_OK},
        {1, 3, 4, 0x00000000, PLX_STATUS_OK},
        {1, 3, 0x40, 0xFFFFFFFF, PLX_STATUS_IO_ERROR}, // beyond what the file gives
        {2, 5, 0, 0xFFFFFFFF, PLX_STATUS_NO_DEVICE},   // only function 1 there
        {0, 0, 0, 0xFFFFFFFF, PLX_STATUS_NO_DEVICE},
        {1, 0x20, 0, 0xFFFFFFFF, PLX_STATUS_INVALID_ARG},
    };
    testsupport::ExpectConfigReads(cases);
}

// Without BARs the card's registers cannot be reached: the reset (the
// bridge's CNTRL in BAR0) and every master call say so, and the kernel's
// reset file is left alone.
TEST_F(SysfsFixture, OpensACardWithoutRegistersAndRefusesResetAndMasterCalls)
{
    DeviceLocation location{0, 0, 1, 3, ""};
    PlxDeviceHandle handle = nullptr;
    ASSERT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
    EXPECT_EQ(location.deviceId, 0x9030u);
    EXPECT_EQ(location.vendorId, 0x10B5u);

    EXPECT_EQ(PlxPciBoardReset(handle), PLX_STATUS_UNSUPPORTED);
    std::ifstream resetFile(m_tree.File("0000:01:03.0", "reset"));
    std::string written;
    resetFile >> written;
    EXPECT_EQ(written, "");

    MasterDescriptor master{};
    EXPECT_EQ(VizuvaduridInit(&master, 1, handle), PLX_STATUS_UNSUPPORTED);
    EXPECT_EQ(VizuvaduridReset(&master), PLX_STATUS_UNSUPPORTED);
    std::uint32_t status = 0xAAAA;
    EXPECT_EQ(VizuvaduridStatusRead(&master, &status), PLX_STATUS_UNSUPPORTED);
    EXPECT_EQ(status, 0u);
    std::uint32_t words[DALVO_FIFO_READ_WORDS] = {};
    EXPECT_EQ(VizuvaduridReceiverFIFORead(&master, words, DALVO_FIFO_READ_WORDS), PLX_STATUS_UNSUPPORTED);
    EXPECT_EQ(words[31], DALVO_FIFO_EMPTY_WORD);
    BufferRef ref{&master, 0};
    const std::uint8_t byte = 0x12;
    EXPECT_EQ(I2cBufferWrite(&ref, DALVO_I2C_MODE_EEPROM, &byte, 1), PLX_STATUS_UNSUPPORTED);
}

TEST_F(SysfsFixture, DeviceWithoutResetFileCannotBeReset)
{
    DeviceLocation location{0, 0, 0, 2, ""};
    PlxDeviceHandle handle = nullptr;
    ASSERT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
    EXPECT_EQ(location.deviceId, 0xABCDu);
    EXPECT_EQ(PlxPciBoardReset(handle), PLX_STATUS_UNSUPPORTED);

    DeviceLocation missing{0, 0, 2, 5, ""};
    EXPECT_EQ(PlxPciDeviceOpen(&missing, &handle), PLX_STATUS_NO_DEVICE);
}

// Opens the card at bus/slot; what it told the operator on stderr.
std::string OpenAndListen(std::uint32_t bus, std::uint32_t slot, PlxStatus expected = PLX_STATUS_OK)
{
    DeviceLocation location{0, 0, bus, slot, ""};
    PlxDeviceHandle handle = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlxPciDeviceOpen(&location, &handle), expected) << bus << "/" << slot;
    return testing::internal::GetCapturedStderr();
}

// Cards whose BARs are checked against the register map when they open.
constexpr const char *kCards = "0000:01:03.0 10b5:9030 command=0000 bar0=0x80 io1=0x80 bar2=0x2000\n"
                               "0000:01:04.0 10b5:9030 command=0007 bar0=0x80 bar2=0x1000\n"
                               "0000:01:05.0 10b5:9030 command=0002 bar2=0x2000\n"
                               "0000:01:06.0 10b5:9030 command=0002 bar0=0x80 bar2=0x2000 fifo=resource2\n"
                               "0000:01:07.0 10b5:9030 command=0002 bar0=0x80 bar2=0x2000 fifo=resource\n"
                               "0000:00:02.0 1234:abcd command=0000 bar0=0x1000\n";

class SysfsCards : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(bench::Configure("sysfs:" + m_tree.Root()), ""); }

    SysfsTree m_tree{kCards};
};

TEST_F(SysfsCards, OpeningA9030TurnsOnTheDecodingItsBarsNeedAndSaysNothing)
{
    EXPECT_EQ(OpenAndListen(1, 3), "");
    // Memory (bit 1) for BAR0 and BAR2; never I/O (bit 0), though BAR1 is
    // one: the map has no I/O BAR.
    EXPECT_EQ(m_tree.Word("0000:01:03.0", "config", 4) & 0xFFFF, 0x0002u);
    // Already on: the register is left as it was.
    OpenAndListen(1, 4);
    EXPECT_EQ(m_tree.Word("0000:01:04.0", "config", 4) & 0xFFFF, 0x0007u);
}

// LAS0RR, LAS0BA and LAS0BRD as a 9030's EEPROM sets them for the masters.
const std::map<std::uint64_t, std::uint32_t> kLas0Setup{{0x00, 0x0FFFE000}, {0x14, 0x00000001}, {0x28, 0x00800000}};

// Opens the card at bus/slot.
PlxDeviceHandle Opened(std::uint32_t bus, std::uint32_t slot)
{
    DeviceLocation location{0, 0, bus, slot, ""};
    PlxDeviceHandle handle = nullptr;
    EXPECT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK) << bus << "/" << slot;
    return handle;
}

// The bridge's software reset through the mapped BAR0: CNTRL (BAR0 + 0x50)
// ends with bit 30 clear and every other bit as it was; nothing else of
// either BAR changes.
TEST_F(SysfsCards, TheBoardResetLeavesCntrlWithBit30ClearAndTheOtherBitsKept)
{
    using Words = std::map<std::uint64_t, std::uint32_t>;
    const std::uint32_t before[] = {0x0A5A5A5A, 0x4A5A5A5A, 0xFFFFFFFF & ~(1u << 30), 0x40000000};
    for (const std::uint32_t cntrl : before) {
        m_tree.SetWord("0000:01:03.0", "resource0", 0x50, cntrl);
        EXPECT_EQ(PlxPciBoardReset(Opened(1, 3)), PLX_STATUS_OK);
        Words expected = kLas0Setup;
        if (cntrl != 0x40000000)
            expected[0x50] = cntrl & ~(1u << 30);
        EXPECT_EQ(m_tree.NonZeroWords("0000:01:03.0", "resource0"), expected) << std::hex << cntrl;
        EXPECT_EQ(m_tree.NonZeroWords("0000:01:03.0", "resource2"), Words{});
    }
}

// The console's start on a card, then a control write: each call leaves
// its bytes at the register's offset of the mapped BAR, and nothing else.
TEST_F(SysfsCards, OpenResetInitAndControlWritesLeaveExactlyTheirRegisters)
{
    using Words = std::map<std::uint64_t, std::uint32_t>;
    m_tree.SetWord("0000:01:03.0", "resource0", 0x50, 0x4A5A5A5A);
    const PlxDeviceHandle handle = Opened(1, 3);
    EXPECT_EQ(PlxPciBoardReset(handle), PLX_STATUS_OK);
    MasterDescriptor masters[4] = {};
    for (int m = 1; m <= 4; ++m)
        EXPECT_EQ(VizuvaduridInit(&masters[m - 1], m, handle), PLX_STATUS_OK) << m;
    EXPECT_EQ(VizuvaduridCtrlWrite(&masters[0], DALVO_CTRL_LOOPBACK), PLX_STATUS_OK);
    EXPECT_EQ(VizuvaduridCtrlWrite(&masters[1], DALVO_CTRL_HOLD), PLX_STATUS_OK);

    Words bridge = kLas0Setup;
    bridge[0x50] = 0x0A5A5A5A; // the software reset the fixture left set is cleared at open
    EXPECT_EQ(m_tree.NonZeroWords("0000:01:03.0", "resource0"), bridge);
    // CONTROL of master 1 at 0x204, of master 2 at 0x800 + 0x204.
    EXPECT_EQ(m_tree.NonZeroWords("0000:01:03.0", "resource2"),
              (Words{{0x204, DALVO_CTRL_LOOPBACK}, {0xA04, DALVO_CTRL_HOLD}}));
    std::uint32_t status = 0xAAAA;
    EXPECT_EQ(VizuvaduridStatusRead(&masters[0], &status), PLX_STATUS_OK);
    EXPECT_EQ(status, 0u); // a card of zeros is a quiet card
}

// A card whose BAR2 is too small keeps its bridge: it opens and resets,
// and only what lies in BAR2 is refused.
TEST_F(SysfsCards, ATooSmallBar2RefusesTheMastersOnly)
{
    testing::internal::CaptureStderr();
    const PlxDeviceHandle handle = Opened(1, 4);
    testing::internal::GetCapturedStderr();
    std::uint32_t value = 0;
    EXPECT_EQ(PlxBarRead32(handle, 2, 0x204, &value), PLX_STATUS_BAD_SETUP);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_EQ(PlxBarRead32(handle, 0, 0x50, &value), PLX_STATUS_OK);
    EXPECT_EQ(PlxPciBoardReset(handle), PLX_STATUS_OK);
}

TEST_F(SysfsCards, NothingOfAnotherDeviceIsTouched)
{
    EXPECT_EQ(OpenAndListen(0, 2), "");
    EXPECT_EQ(m_tree.Word("0000:00:02.0", "config", 4) & 0xFFFF, 0x0000u);
    std::uint32_t value = 0;
    EXPECT_EQ(PlxBarRead32(Opened(0, 2), 0, 0, &value), PLX_STATUS_UNSUPPORTED);
}

struct Refusal {
    std::uint32_t slot;
    const char *says;
};

TEST_F(SysfsCards, ABarTheMapCannotUseIsToldOnceWithItsReason)
{
    const Refusal cases[] = {
        {4, "card@01:04: BAR2 holds 0x1000 bytes, fewer than the 0x2000 of the four masters: its masters are "
            "refused\n"},
        {5, "card@01:05: the card has no BAR0, which holds the bridge's registers: the card cannot be reset\n"},
        {6, "/bus/pci/devices/0000:01:06.0/resource2: cannot open: not a regular file\n"},
        {7, "/bus/pci/devices/0000:01:07.0/resource: cannot open: not a regular file; its registers cannot be "
            "reached\n"},
    };
    for (const Refusal &refusal : cases) {
        const std::string told = OpenAndListen(1, refusal.slot);
        EXPECT_NE(told.find(refusal.says), std::string::npos) << told;
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
        EXPECT_EQ(OpenAndListen(1, refusal.slot), "") << "told again on the second open";
    }
}

// A named pipe with no writer would hold a plain open() for ever; the
// alarm turns such a hang into a failure.
TEST(SysfsPipes, AFifoAsConfigIsRefusedWithoutWaiting)
{
    SysfsTree tree("0000:01:03.0 10b5:9030 fifo=config\n"
                   "0000:01:04.0 10b5:9030\n");
    ASSERT_EQ(bench::Configure("sysfs:" + tree.Root()), "");
    std::signal(SIGALRM, SIG_DFL);
    ::alarm(10);
    testing::internal::CaptureStderr();
    PlxStatus status = 0;
    EXPECT_EQ(PlxPciConfigRegisterRead(1, 3, 0, &status), 0xFFFFFFFFu);
    EXPECT_EQ(status, PLX_STATUS_IO_ERROR);
    EXPECT_EQ(PlxPciConfigRegisterRead(1, 3, 0, &status), 0xFFFFFFFFu);
    EXPECT_EQ(PlxPciConfigRegisterRead(1, 4, 0, &status), 0x903010B5u);
    DeviceLocation location{0, 0, 1, 3, ""};
    PlxDeviceHandle handle = nullptr;
    EXPECT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_IO_ERROR);
    const std::string told = testing::internal::GetCapturedStderr();
    ::alarm(0);
    EXPECT_EQ(told, std::string(program_invocation_short_name) + ": " + tree.File("0000:01:03.0", "config").string() +
                        ": cannot open: not a regular file; the device is left out\n");
}

// libpci would end the process on such an entry; the bench refuses it.
TEST(SysfsTrees, AnEntryNotNamedAsADeviceMakesAMalformedBench)
{
    SysfsTree tree("0000:01:03.0 10b5:9030\n");
    fs::create_directory(tree.File("", "junk"));
    const std::string error = bench::Configure("sysfs:" + tree.Root());
    EXPECT_NE(error.find("/bus/pci/devices/junk\" is not named as a PCI device (DOMAIN:BUS:SLOT.FUNCTION)"),
              std::string::npos)
        << error;
}

TEST(SysfsTrees, AFolderWithoutPciDevicesIsABusWithoutDevices)
{
    SysfsTree tree("");
    fs::remove_all(fs::path(tree.Root()) / "bus");
    ASSERT_EQ(bench::Configure("sysfs:" + tree.Root()), "");
    PlxStatus status = 0;
    EXPECT_EQ(PlxPciConfigRegisterRead(0, 0, 0, &status), 0xFFFFFFFFu);
    EXPECT_EQ(status, PLX_STATUS_NO_DEVICE);
}

// Register 0 of a device as its sysfs config file holds it, or nothing.
std::optional<std::uint32_t> ReadIdsDirectly(const fs::path &config)
{
    std::ifstream file(config, std::ios::binary);
    unsigned char bytes[4];
    if (!file.read(reinterpret_cast<char *>(bytes), 4))
        return std::nullopt;
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

TEST(SysfsMachine, EveryListedDeviceReportsItsRealIds)
{
    ASSERT_EQ(bench::Configure("sysfs"), "");
    const fs::path devices = "/sys/bus/pci/devices";
    std::set<std::pair<unsigned, unsigned>> listed;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(devices, error)) {
        unsigned domain = 0, bus = 0, slot = 0, function = 0;
        if (std::sscanf(entry.path().filename().c_str(), "%x:%x:%x.%x", &domain, &bus, &slot, &function) != 4 ||
            domain != 0 || function != 0)
            continue;
        const auto ids = ReadIdsDirectly(entry.path() / "config");
        if (!ids)
            continue;
        listed.insert({bus, slot});
        PlxStatus status = 0;
        EXPECT_EQ(PlxPciConfigRegisterRead(bus, slot, 0, &status), *ids) << entry.path();
        EXPECT_EQ(status, PLX_STATUS_OK) << entry.path();
    }
    // Everywhere else the bus reads all ones.
    for (unsigned bus = 0; bus <= 0xFF; ++bus) {
        for (unsigned slot = 0; slot <= 0x1F; ++slot) {
            if (!listed.contains({bus, slot})) {
                EXPECT_EQ(PlxPciConfigRegisterRead(bus, slot, 0, nullptr), 0xFFFFFFFFu) << bus << "/" << slot;
            }
        }
    }
    RecordProperty("devices", int(listed.size()));
}

} // namespace
