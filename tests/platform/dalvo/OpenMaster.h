// OpenMaster.h: a card of the bench opened and its four masters
// initialised, as the console does at start-up.
#pragma once

#include <gtest/gtest.h>

#include "Bench.h"
#include "Dalvo.h"
#include "PlxApi.h"

struct OpenMaster {
    PlxDeviceHandle handle = nullptr;
    MasterDescriptor masters[4] = {};
    MasterDescriptor *m1 = &masters[0];

    explicit OpenMaster(std::uint32_t bus = 0, std::uint32_t slot = 0x0A)
    {
        DeviceLocation location{0x9030, 0x10B5, bus, slot, ""};
        EXPECT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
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
