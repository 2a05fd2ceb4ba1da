// OpenMaster.h: the card at bus 0 slot 0a opened and its four masters
// initialised, as the console does at start-up; in the suite's "trapped."
// variant, through the real resource window (TrappedWindow.h).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/Dalvo.h"
#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"
#include "tests/support/trap/TrappedWindow.h"

struct OpenMaster {
    PlxDeviceHandle handle = nullptr;
    MasterDescriptor masters[4] = {};
    MasterDescriptor *m1 = &masters[0];

    // A fresh bench (`bench` in the MASTERTEST_BENCH grammar, with a card at
    // 0/0a), whatever earlier tests of the process left.
    explicit OpenMaster(const std::string &bench = "")
    {
        EXPECT_EQ(bench::Configure(bench), "");
        DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
        EXPECT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
        // The "trapped." variant of the suite: through the real mapping code.
        EXPECT_TRUE(testsupport::TrapWhenAsked(0, 0x0A));
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(VizuvaduridInit(&masters[m], m + 1, handle), PLX_STATUS_OK);
        EXPECT_EQ(VizuvaduridReset(m1), PLX_STATUS_OK);
    }

    std::uint32_t Status(MasterDescriptor *master = nullptr)
    {
        std::uint32_t status = 0xDEAD;
        EXPECT_EQ(VizuvaduridStatusRead(master != nullptr ? master : m1, &status), PLX_STATUS_OK);
        return status;
    }

    std::vector<std::uint32_t> Read(MasterDescriptor *master = nullptr)
    {
        std::vector<std::uint32_t> words(DALVO_FIFO_READ_WORDS, 0);
        EXPECT_EQ(VizuvaduridReceiverFIFORead(master != nullptr ? master : m1, words.data(), DALVO_FIFO_READ_WORDS),
                  PLX_STATUS_OK);
        return words;
    }
};

inline std::uint32_t RxLevel(std::uint32_t status)
{
    return (status >> DALVO_STATUS_RX_LEVEL_SHIFT) & DALVO_STATUS_LEVEL_MASK;
}

inline std::uint32_t TxLevel(std::uint32_t status)
{
    return (status >> DALVO_STATUS_TX_LEVEL_SHIFT) & DALVO_STATUS_LEVEL_MASK;
}
