// ConfigReadTest.cpp: configuration reads on the simulated bus.
#include <gtest/gtest.h>

#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"

namespace {

// The value is what the call returns, the status what it stores through its pointer.
struct ReadCase {
    std::uint32_t bus, slot, offset;
    std::uint32_t value;
    PlxStatus status;
};

TEST(ConfigRead, DefaultBenchHasOnePlx9030AtBus0Slot0A)
{
    ASSERT_EQ(bench::Configure(""), "");
    PlxStatus status = 0;
    // The device ID is in the upper half and the vendor ID in the lower: 0x9030 and 0x10B5 give
    // 0x903010B5.
    EXPECT_EQ(PlxPciConfigRegisterRead(0, 0x0A, 0, &status), 0x903010B5u);
    EXPECT_EQ(status, PLX_STATUS_OK);
    // Each of the 256 * 32 = 8192 positions adds 1 if it does not read all ones, so a stray card
    // anywhere makes the count wrong. The status pointer may be null.
    int cards = 0;
    for (std::uint32_t bus = 0; bus <= 0xFF; ++bus)
        for (std::uint32_t slot = 0; slot <= 0x1F; ++slot)
            cards += PlxPciConfigRegisterRead(bus, slot, 0, nullptr) != 0xFFFFFFFF;
    EXPECT_EQ(cards, 1);
}

TEST(ConfigRead, ConfiguredCardsAnswerAndEmptyPositionsReadAllOnes)
{
    ASSERT_EQ(bench::Configure("sim:0/0a,1/03,2/1F@10b5:9050,3/00@1234:ABCD!config"), "");
    // An empty position, a failed read and a bad argument all return 0xFFFFFFFF, and the status
    // alone tells them apart. The offset 0xFC is the last one accepted, as 0x100 is already beyond
    // the 256 bytes.
    const ReadCase cases[] = {
        {0, 0x0A, 0, 0x903010B5, PLX_STATUS_OK},
        {1, 0x03, 0, 0x903010B5, PLX_STATUS_OK},
        {2, 0x1F, 0, 0x905010B5, PLX_STATUS_OK}, // another PLX bridge
        {0, 0x0B, 0, 0xFFFFFFFF, PLX_STATUS_NO_DEVICE},
        {4, 0x0A, 0, 0xFFFFFFFF, PLX_STATUS_NO_DEVICE},
        {3, 0x00, 0, 0xFFFFFFFF, PLX_STATUS_IO_ERROR}, // injected fault
        {0, 0x0A, 4, 0x00000000, PLX_STATUS_OK},       // the rest of the space reads zero
        {0, 0x0A, 0xFC, 0x00000000, PLX_STATUS_OK},
        {0, 0x0A, 2, 0xFFFFFFFF, PLX_STATUS_INVALID_ARG}, // not a doubleword
        {0, 0x0A, 0x100, 0xFFFFFFFF, PLX_STATUS_INVALID_ARG},
        {0x100, 0x0A, 0, 0xFFFFFFFF, PLX_STATUS_INVALID_ARG},
        {0, 0x20, 0, 0xFFFFFFFF, PLX_STATUS_INVALID_ARG},
    };
    for (const ReadCase &c : cases) {
        PlxStatus status = 0;
        EXPECT_EQ(PlxPciConfigRegisterRead(c.bus, c.slot, c.offset, &status), c.value)
            << "bus " << c.bus << " slot " << c.slot << " offset " << c.offset;
        EXPECT_EQ(status, c.status) << "bus " << c.bus << " slot " << c.slot << " offset " << c.offset;
    }
}

TEST(ConfigRead, BenchWithoutCardsAnswersNowhere)
{
    ASSERT_EQ(bench::Configure("sim:"), "");
    // Buses 0 to 3 take in 0/0A, where the default bench would have its card.
    for (std::uint32_t bus = 0; bus < 4; ++bus)
        for (std::uint32_t slot = 0; slot <= 0x1F; ++slot)
            EXPECT_EQ(PlxPciConfigRegisterRead(bus, slot, 0, nullptr), 0xFFFFFFFFu);
}

TEST(ConfigRead, StatusTextNamesEveryCode)
{
    // The loop counts through the codes, so they must stay consecutive, and a code added after
    // PLX_STATUS_FIFO_FULL is not covered until this bound moves.
    for (PlxStatus code = PLX_STATUS_OK; code <= PLX_STATUS_FIFO_FULL; ++code)
        EXPECT_STRNE(PlxStatusText(code), "unknown status code") << code;
    EXPECT_STREQ(PlxStatusText(0x1234), "unknown status code");
}

} // namespace
