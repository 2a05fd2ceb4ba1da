// SysfsTest.cpp: the sysfs backend against a fixture tree written from a few
// lines of text, and against this machine's /sys (reads only: a reset of a
// real device is never tried here).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "Bench.h"
#include "Dalvo.h"
#include "PlxApi.h"

namespace fs = std::filesystem;

namespace {

// One line per device: address, vendor, device, and "reset" when the
// device has a reset file. Positions not listed have no device.
constexpr const char *kFixture = "0000:01:03.0 10b5 9030 reset\n"
                                 "0000:00:02.0 1234 abcd\n"
                                 "0000:02:05.1 10b5 9030\n"; // function 1 only: position 02/05 is empty

class SysfsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("mastertest-sysfs-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        std::istringstream lines(kFixture);
        std::string address, vendor, device, extra;
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            extra.clear();
            fields >> address >> vendor >> device >> extra;
            const fs::path dir = m_root / "bus/pci/devices" / address;
            fs::create_directories(dir);
            const unsigned v = std::stoul(vendor, nullptr, 16);
            const unsigned d = std::stoul(device, nullptr, 16);
            // 64 bytes, as an unprivileged reader sees the space.
            std::string config(64, '\0');
            config[0] = char(v & 0xFF);
            config[1] = char(v >> 8);
            config[2] = char(d & 0xFF);
            config[3] = char(d >> 8);
            std::ofstream(dir / "config", std::ios::binary) << config;
            if (extra == "reset")
                std::ofstream(dir / "reset") << "";
        }
        ASSERT_EQ(bench::Configure("sysfs:" + m_root.string()), "");
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
};

TEST_F(SysfsFixture, ReadsRegisterZeroLittleEndianAndAllOnesWhereNothingIs)
{
    struct Case {
        std::uint32_t bus, slot, offset, value;
        PlxStatus status;
    } cases[] = {
        {1, 3, 0, 0x903010B5, PLX_STATUS_OK},
        {0, 2, 0, 0xABCD1234, PLX_STATUS_OK},
        {1, 3, 4, 0x00000000, PLX_STATUS_OK},
        {1, 3, 0x40, 0xFFFFFFFF, PLX_STATUS_IO_ERROR}, // beyond what the file gives
        {2, 5, 0, 0xFFFFFFFF, PLX_STATUS_NO_DEVICE},   // only function 1 there
        {0, 0, 0, 0xFFFFFFFF, PLX_STATUS_NO_DEVICE},
        {1, 0x20, 0, 0xFFFFFFFF, PLX_STATUS_INVALID_ARG},
    };
    for (const Case &c : cases) {
        PlxStatus status = 0;
        EXPECT_EQ(PlxPciConfigRegisterRead(c.bus, c.slot, c.offset, &status), c.value) << c.bus << "/" << c.slot;
        EXPECT_EQ(status, c.status) << c.bus << "/" << c.slot;
    }
}

// Without mapped BARs the card's registers cannot be reached: the reset
// (the bridge's CNTRL in BAR0) and every master call say so.
TEST_F(SysfsFixture, OpensACardWithoutRegistersAndRefusesResetAndMasterCalls)
{
    DeviceLocation location{0, 0, 1, 3, ""};
    PlxDeviceHandle handle = nullptr;
    ASSERT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
    EXPECT_EQ(location.deviceId, 0x9030u);
    EXPECT_EQ(location.vendorId, 0x10B5u);

    EXPECT_EQ(PlxPciBoardReset(handle), PLX_STATUS_UNSUPPORTED);
    std::ifstream resetFile(m_root / "bus/pci/devices/0000:01:03.0/reset");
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
