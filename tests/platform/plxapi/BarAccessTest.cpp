// BarAccessTest.cpp: the register window calls of libPlxApi.so (each
// refusal, accesses reaching the card in order) and the board reset as the
// bridge's CNTRL sequence.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"
#include "tests/platform/TestWindow.h"

namespace {

// The card at 0/0a opened, its window replaced by `card`'s (or none).
PlxDeviceHandle OpenWith(const std::shared_ptr<TestCard> &card)
{
    // Configure gives back an error text, and the empty string means the bench is in place. It
    // comes before the open, since a new bench makes the handles of the one before it unknown.
    EXPECT_EQ(bench::Configure("sim:0/0a"), "");
    DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
    PlxDeviceHandle handle = nullptr;
    EXPECT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
    // The window is swapped after the open, so whatever the open does to the registers is missing
    // from card->accesses and the tests can compare the whole list. A null card leaves an open
    // handle with no registers behind it.
    EXPECT_TRUE(bench::ReplaceWindow(0, 0x0A, card ? std::make_unique<TestWindow>(card) : nullptr));
    return handle;
}

struct Refusal {
    const char *what;
    // False passes a null handle in place of the opened one.
    bool knownHandle;
    std::uint32_t bar;
    std::uint32_t offset;
    // A count of 1 marks a row for the single-word calls and the port calls alike; any other count
    // is itself the reason for the refusal and goes to the port calls alone.
    int32_t count; // for the port calls
    PlxStatus expected;
};

TEST(BarAccess, RefusesBadHandlesBarsOffsetsAndCountsWithoutTouchingTheCard)
{
    const auto card = std::make_shared<TestCard>(0x5A5A5A5A);
    const PlxDeviceHandle handle = OpenWith(card);
    int notACard = 0;
    // BAR2 ends at 0x2000, so 0x1FFC is its last word and 0x2000 the first refused offset.
    // 0xFFFFFFFC is a multiple of 4, but adding the 4 bytes of a word gives 0 in 32 bits, which a
    // check of the end alone would let through. BAR 1 is a valid number the card lacks, hence a
    // status other than that of BAR 6.
    const std::vector<Refusal> refusals{
        {"null handle", false, 2, 0, 1, PLX_STATUS_INVALID_HANDLE},
        {"BAR above 5", true, 6, 0, 1, PLX_STATUS_INVALID_ARG},
        {"BAR the card does not have", true, 1, 0, 1, PLX_STATUS_UNSUPPORTED},
        {"offset not a multiple of 4", true, 2, 0x102, 1, PLX_STATUS_INVALID_ARG},
        {"offset at the end of the BAR", true, 2, 0x2000, 1, PLX_STATUS_INVALID_ARG},
        {"offset that wraps", true, 2, 0xFFFFFFFC, 1, PLX_STATUS_INVALID_ARG},
        {"offset past BAR0", true, 0, 0x80, 1, PLX_STATUS_INVALID_ARG},
        {"negative port count", true, 2, 0x100, -1, PLX_STATUS_INVALID_ARG},
        {"port count above 4096", true, 2, 0x100, 4097, PLX_STATUS_INVALID_ARG},
    };
    for (const Refusal &r : refusals) {
        const PlxDeviceHandle h = r.knownHandle ? handle : nullptr;
        // The single-word calls take no count. With the offset 0x100 of the count rows they would
        // succeed and reach the card, which would break the empty access list checked at the end.
        const bool portOnly = r.count != 1;
        // Neither this value nor the words below are all ones, so the checks can tell an
        // overwritten buffer from an untouched one.
        std::uint32_t value = 0x1234;
        std::array<std::uint32_t, 4> words{1, 2, 3, 4};
        if (!portOnly) {
            EXPECT_EQ(PlxBarRead32(h, r.bar, r.offset, &value), r.expected) << r.what;
            EXPECT_EQ(value, 0xFFFFFFFFu) << r.what;
            EXPECT_EQ(PlxBarWrite32(h, r.bar, r.offset, 7), r.expected) << r.what;
        }
        // Rows with a valid count ask for 4 words, the size of the array. The count 4097 is far
        // beyond it, so the refusal has to come before the first word is stored.
        EXPECT_EQ(PlxBarReadPort32(h, r.bar, r.offset, words.data(), portOnly ? r.count : 4), r.expected) << r.what;
        // A port read refused for its count writes nothing; any other refused read reads all ones.
        EXPECT_EQ(words[0], portOnly ? 1u : 0xFFFFFFFFu) << r.what;
        EXPECT_EQ(PlxBarWritePort32(h, r.bar, r.offset, words.data(), portOnly ? r.count : 4), r.expected) << r.what;
    }
    std::uint32_t value = 0;
    // The address of a local variable is a handle that is not null and was never given out.
    EXPECT_EQ(PlxBarRead32(reinterpret_cast<PlxDeviceHandle>(&notACard), 2, 0, &value), PLX_STATUS_INVALID_HANDLE);
    // Handle, BAR and offset are valid here, so the null buffer is the one thing left to refuse.
    // The port calls use a count of 2 because a null buffer with a count of 0 is accepted.
    EXPECT_EQ(PlxBarRead32(handle, 2, 0, nullptr), PLX_STATUS_NULL_PARAM);
    EXPECT_EQ(PlxBarReadPort32(handle, 2, 0, nullptr, 2), PLX_STATUS_NULL_PARAM);
    EXPECT_EQ(PlxBarWritePort32(handle, 2, 0, nullptr, 2), PLX_STATUS_NULL_PARAM);
    // This must stand before the next Configure: it covers every refusal above, reads and writes
    // alike.
    EXPECT_TRUE(card->accesses.empty());

    // Handles of a bench that was replaced are refused.
    ASSERT_EQ(bench::Configure("sim:0/0a"), "");
    // The bench is set up again from the same text, so a card sits at the same position and the
    // old handle is still refused.
    EXPECT_EQ(PlxBarRead32(handle, 2, 0, &value), PLX_STATUS_INVALID_HANDLE);
}

TEST(BarAccess, AccessesReachTheCardInOrder)
{
    const auto card = std::make_shared<TestCard>();
    const PlxDeviceHandle handle = OpenWith(card);
    // The array holds words while the calls take byte offsets: 0x1FFC / 4 is index 0x7FF, the last
    // word of BAR2.
    card->bar2[0x1FFC / 4] = 0xCAFE0001;
    std::uint32_t value = 0;
    EXPECT_EQ(PlxBarRead32(handle, 2, 0x1FFC, &value), PLX_STATUS_OK);
    EXPECT_EQ(value, 0xCAFE0001u);
    EXPECT_EQ(PlxBarWrite32(handle, 0, 0x50, 0x00780000), PLX_STATUS_OK);
    const std::uint32_t out[] = {0xA, 0xB, 0xC};
    // A port call keeps its offset for each word: 0xA, 0xB and 0xC all go to 0x800, and 0xC is
    // what stays there.
    EXPECT_EQ(PlxBarWritePort32(handle, 2, 0x800, out, 3), PLX_STATUS_OK);
    std::uint32_t in[2] = {};
    EXPECT_EQ(PlxBarReadPort32(handle, 2, 0x800, in, 2), PLX_STATUS_OK);
    // A count of 0 succeeds without a buffer and adds no entry to the access list.
    EXPECT_EQ(PlxBarReadPort32(handle, 2, 0x800, nullptr, 0), PLX_STATUS_OK);
    EXPECT_EQ(in[1], 0xCu);
    // Each entry is the write flag, the BAR, the byte offset and the value. The three-word write
    // appears as three entries and the two-word read as two, both giving 0xC because the offset
    // does not advance.
    const std::vector<Access> expected{
        {false, 2, 0x1FFC, 0xCAFE0001}, {true, 0, 0x50, 0x00780000}, {true, 2, 0x800, 0xA},
        {true, 2, 0x800, 0xB},          {true, 2, 0x800, 0xC},       {false, 2, 0x800, 0xC},
        {false, 2, 0x800, 0xC},
    };
    EXPECT_EQ(card->accesses, expected);
}

TEST(BarAccess, BoardResetSetsHoldsAndClearsCntrlBit30KeepingTheOtherBits)
{
    // One start has bit 30 clear and one has it already set. Both end at 0x0078A5A5, and the
    // second still gets the write that sets the bit, though it changes nothing.
    for (const std::uint32_t before : {0x0078A5A5u, 0x4078A5A5u}) {
        const auto card = std::make_shared<TestCard>();
        const PlxDeviceHandle handle = OpenWith(card);
        card->bar0[0x50 / 4] = before;
        EXPECT_EQ(PlxPciBoardReset(handle), PLX_STATUS_OK);
        const std::uint32_t set = before | 0x40000000;
        const std::uint32_t cleared = before & ~0x40000000u;
        // Each write is followed by a read of the same register. PCI bridges may hold a write
        // back, and a read from the same device pushes it through, so dropping a read or changing
        // the order fails here.
        const std::vector<Access> expected{
            {false, 0, 0x50, before}, {true, 0, 0x50, set},      {false, 0, 0x50, set},
            {true, 0, 0x50, cleared}, {false, 0, 0x50, cleared},
        };
        EXPECT_EQ(card->accesses, expected) << std::hex << before;
    }
}

TEST(BarAccess, BoardResetOfACardThatIsGoneOrHasNoRegisters)
{
    const auto gone = std::make_shared<TestCard>(0xFFFFFFFF);
    PlxDeviceHandle handle = OpenWith(gone);
    EXPECT_EQ(PlxPciBoardReset(handle), PLX_STATUS_CARD_GONE);
    EXPECT_EQ(gone->accesses, (std::vector<Access>{{false, 0, 0x50, 0xFFFFFFFF}}));

    handle = OpenWith(nullptr);
    EXPECT_EQ(PlxPciBoardReset(handle), PLX_STATUS_UNSUPPORTED);
    std::uint32_t value = 0;
    EXPECT_EQ(PlxBarRead32(handle, 2, 0, &value), PLX_STATUS_UNSUPPORTED);
    EXPECT_STREQ(PlxStatusText(PLX_STATUS_CARD_GONE), "the card no longer answers: it went away (a register read all ones, or its files say it left)");
    EXPECT_STREQ(PlxStatusText(PLX_STATUS_TIMEOUT), "a register did not reach the awaited value in time");
}

} // namespace
