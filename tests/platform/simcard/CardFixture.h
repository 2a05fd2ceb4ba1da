// CardFixture.h: a simulated card of a given MASTERTEST_BENCH value, driven
// at register level with cell frames, for the bus device and bus time tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"
#include "platform/registers/MasterRegisters.h"
#include "rules/CellFrames.h"

namespace simcardtest {

class CardFixture : public ::testing::Test {
protected:
    void TearDown() override { bench::ResetForTests(); }

    void Open(const std::string &value)
    {
        ASSERT_EQ(bench::Configure(value), "");
        DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
        ASSERT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
    }
    std::uint32_t Read(std::uint32_t offset, int master = 1)
    {
        std::uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(PlxBarRead32(handle, regs::master::kBar, regs::master::Block(master) + offset, &value), PLX_STATUS_OK);
        return value;
    }
    void Write(std::uint32_t offset, std::uint32_t value, int master = 1)
    {
        EXPECT_EQ(PlxBarWrite32(handle, regs::master::kBar, regs::master::Block(master) + offset, value), PLX_STATUS_OK);
    }
    void Emit(const std::vector<std::uint32_t> &words, int master = 1)
    {
        EXPECT_EQ(PlxBarWritePort32(handle, regs::master::kBar, regs::master::Block(master) + regs::master::kEmitterPort,
                                    words.data(), int32_t(words.size())),
                  PLX_STATUS_OK);
    }
    // Sends the builder's frames and gives every sample they took, in order.
    std::vector<bool> Run(frame::CellFrames &cells, int master = 1)
    {
        const frame::CellKind kind = cells.Kind();
        for (const auto &words : cells.Take())
            Emit(words, master);
        std::vector<std::uint32_t> replies;
        while (regs::master::ReceiverLevel(Read(regs::master::kStatus, master)) > 0)
            replies.push_back(Read(regs::master::kReceiverPort, master));
        EXPECT_EQ(replies.size(), cells.ReplySamples().size());
        std::vector<bool> samples;
        EXPECT_EQ(frame::CellFrames::Samples(kind, replies, samples), "");
        return samples;
    }
    // The bits of `samples` from `first`, most significant first.
    static std::uint32_t Msb(const std::vector<bool> &samples, std::size_t first, int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | (samples.at(first + std::size_t(i)) ? 1u : 0u);
        return value;
    }
    static std::uint32_t Lsb(const std::vector<bool> &samples, std::size_t first, int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= (samples.at(first + std::size_t(i)) ? 1u : 0u) << i;
        return value;
    }

    PlxDeviceHandle handle = nullptr;
};

// I2C transfers in cell frames: a write of bytes, a read of `count` bytes
// (with the address's and each written byte's acknowledge sampled).
inline void I2cWrite(frame::CellFrames &cells, std::uint8_t address, const std::vector<std::uint8_t> &bytes, bool stop = true)
{
    cells.I2cStart();
    cells.I2cWriteByte(std::uint8_t(address << 1));
    for (std::uint8_t byte : bytes)
        cells.I2cWriteByte(byte);
    if (stop)
        cells.I2cStop();
}
inline void I2cRead(frame::CellFrames &cells, std::uint8_t address, int count)
{
    cells.I2cStart();
    cells.I2cWriteByte(std::uint8_t(address << 1 | 1));
    for (int i = 0; i < count; ++i)
        cells.I2cReadByte(i + 1 < count);
    cells.I2cStop();
}

} // namespace simcardtest
