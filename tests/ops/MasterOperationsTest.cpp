// MasterAccessTest.cpp: the direct operations on master N: one FIFO write
// of a frame (refused outside 1 to 256 words), the receiver read, the
// status read, the control write and the resets, each one device call.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ops/MasterOperations.h"
#include "tests/ops/OpsBench.h"

namespace {

using opstest::OpsBench;

TEST_F(OpsBench, AFrameWriteTakesOneTo256WordsAndRefusesOthersWithoutACall)
{
    Start();
    const ops::MasterRef master = Master(0, 2);
    std::array<std::uint32_t, DALVO_FRAME_WORDS + 1> words{};
    struct Case {
        std::int64_t count;
        PlxStatus status;
        std::size_t calls;
    };
    for (const Case &c : {Case{-1, PLX_STATUS_INVALID_ARG, 0}, Case{0, PLX_STATUS_INVALID_ARG, 0},
                          Case{1, PLX_STATUS_OK, 1}, Case{256, PLX_STATUS_OK, 1},
                          Case{257, PLX_STATUS_INVALID_ARG, 0}, Case{std::int64_t(1) << 32, PLX_STATUS_INVALID_ARG, 0}}) {
        ops::ResetMaster(master);
        bench::ClearJournal();
        EXPECT_EQ(ops::WriteFrame(master, {words.data(), c.count}), c.status) << c.count;
        EXPECT_EQ(bench::Journal().size(), c.calls) << c.count;
    }
}

TEST_F(OpsBench, WordsWrittenInLoopbackComeBackInTheReceiverOfThatMasterOnly)
{
    Start();
    const ops::MasterRef m3 = Master(0, 3);
    ASSERT_EQ(ops::WriteControl(m3, DALVO_CTRL_LOOPBACK), PLX_STATUS_OK);
    const std::uint32_t frame[] = {0x12345678, 0x9ABCDEF0};
    ASSERT_EQ(ops::WriteFrame(m3, {frame, 2}), PLX_STATUS_OK);

    std::array<std::uint32_t, DALVO_FIFO_READ_WORDS> words{};
    ASSERT_EQ(ops::ReadReceiver(Master(0, 1), words), PLX_STATUS_OK);
    EXPECT_EQ(words[0], DALVO_FIFO_EMPTY_WORD);
    ASSERT_EQ(ops::ReadReceiver(m3, words), PLX_STATUS_OK);
    EXPECT_EQ(words[0], 0x12345678u);
    EXPECT_EQ(words[1], 0x9ABCDEF0u);
    EXPECT_EQ(words[2], DALVO_FIFO_EMPTY_WORD);

    std::uint32_t status = 0xFFFF;
    ASSERT_EQ(ops::ReadStatus(m3, status), PLX_STATUS_OK);
    EXPECT_EQ((status >> DALVO_STATUS_RX_LEVEL_SHIFT) & DALVO_STATUS_LEVEL_MASK, 0u);
    EXPECT_EQ(bench::InspectMaster(0, 0x0A, 3)->control, DALVO_CTRL_LOOPBACK);
    EXPECT_EQ(bench::InspectMaster(0, 0x0A, 1)->control, 0u);
}

TEST_F(OpsBench, EachOperationIsOneCallOnItsMaster)
{
    Start();
    const ops::MasterRef m4 = Master(0, 4);
    std::uint32_t status = 0;
    std::array<std::uint32_t, DALVO_FIFO_READ_WORDS> words{};
    ops::ReadStatus(m4, status);
    ops::WriteControl(m4, 0x02);
    ops::ReadReceiver(m4, words);
    ops::ResetMaster(m4);
    ops::ResetCard(m4);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "VizuvaduridStatusRead(card@00:0A/m4, 0x0) = 0x200 OK");
    EXPECT_EQ(lines[1], "VizuvaduridCtrlWrite(card@00:0A/m4, 0x2) = 0x200 OK");
    EXPECT_EQ(lines[2].rfind("VizuvaduridReceiverFIFORead(card@00:0A/m4, [FFFFFFFF", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "VizuvaduridReset(card@00:0A/m4) = 0x200 OK");
    EXPECT_EQ(lines[4], "PlxPciBoardReset(card@00:0A) = 0x200 OK");
}

} // namespace
