// HeldFrameTest.cpp: a frame never splits, however long the writer pauses
// between two stores to the emitter port. The simulated card's registers
// are reached through a window that hands them one store at a time, each
// after a pause far longer than the engine's idle time, as a preempted
// writer on a real card would; the driver's CONTROL.HOLD keeps each frame
// whole.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "devices/Dalvo.h"
#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"
#include "platform/bench/Runtime.h"
#include "platform/simcard/SimCard.h"
#include "tests/platform/dalvo/SimCardWindow.h"

namespace {

// The simulated card's registers, each port run broken into single stores
// with a pause before each.
class PausingWindow final : public SimCardWindow {
public:
    using SimCardWindow::SimCardWindow;
    PlxStatus Write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return SimCardWindow::Write32(bar, offset, value);
    }
    PlxStatus WritePort32(std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> words) override
    {
        for (const std::uint32_t word : words)
            if (const PlxStatus status = Write32(bar, offset, word); status != PLX_STATUS_OK)
                return status;
        return PLX_STATUS_OK;
    }
};

TEST(HeldFrames, FramesWithLongPausesBetweenTheirStoresStillRun)
{
    ASSERT_EQ(bench::Configure("sim:0/0a"), "");
    DeviceLocation location{0, 0, 0, 0x0A, ""};
    PlxDeviceHandle handle = nullptr;
    ASSERT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
    auto *card = dynamic_cast<bench::SimCard *>(bench::Runtime::Get().FindCard(0, 0x0A));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(bench::ReplaceWindow(0, 0x0A, std::make_unique<PausingWindow>(*card)));
    MasterDescriptor master{};
    ASSERT_EQ(VizuvaduridInit(&master, 1, handle), PLX_STATUS_OK);

    // "A0" as the I2C conversion writes it: the EEPROM acknowledges its
    // address, once a frame.
    const std::uint32_t frame[] = {0xDA010003, 0x00000001, 0x41404180, 0x40404040, 0x00C04D40};
    for (int run = 1; run <= 3; ++run) {
        ASSERT_EQ(VizuvaduridEmitterFIFOWrite(&master, frame, 5), PLX_STATUS_OK);
        std::uint32_t status = 0;
        ASSERT_EQ(VizuvaduridStatusRead(&master, &status), PLX_STATUS_OK);
        EXPECT_EQ(status & DALVO_STATUS_BUS_ERROR, 0u) << "frame " << run << " split: " << std::hex << status;
        EXPECT_EQ(status & DALVO_STATUS_ACK, DALVO_STATUS_ACK) << run;
        EXPECT_EQ((status >> DALVO_STATUS_RX_LEVEL_SHIFT) & DALVO_STATUS_LEVEL_MASK, std::uint32_t(run));
        EXPECT_EQ((status >> DALVO_STATUS_TX_LEVEL_SHIFT) & DALVO_STATUS_LEVEL_MASK, 0u) << "every word ran";
    }
}

} // namespace
