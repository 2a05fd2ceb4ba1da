// RemoteBitbangTest.cpp: OpenOCD's remote_bitbang stream on the simulated
// TAP of master 1 (IDCODE 1DA15AFF): the reads answered with what the TAP
// shows wherever they fall between the pin writes, a flush as one frame, a
// long stream cut into whole frames, TRST, SRST, quit, the refusals and a
// bus that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ops/MasterOperations.h"
#include "ops/RemoteBitbang.h"
#include "tests/ops/OpsBench.h"

namespace {

using opstest::OpsBench;
using Stop = ops::RemoteBitbang::Stop;

constexpr std::uint32_t kIdcode = 0x1DA15AFF;

// One clock as OpenOCD's bitbang writes it: TCK low with TMS and TDI, the
// read (if any) while TCK is low, then TCK high.
std::string Clock(bool tms, bool tdi = false, bool read = false)
{
    const char low = char('0' + (tms ? 2 : 0) + (tdi ? 1 : 0));
    return std::string(1, low) + (read ? "R" : "") + char(low + 4);
}

std::string Clocks(std::initializer_list<int> tms)
{
    std::string stream;
    for (const int bit : tms)
        stream += Clock(bit != 0);
    return stream;
}

// Test-Logic-Reset from anywhere, then Run-Test/Idle ... Shift-DR.
const std::string kToShiftDr = Clocks({1, 1, 1, 1, 1, 0, 1, 0, 0});

std::string Bits(std::uint32_t value, int count)
{
    std::string bits;
    for (int i = 0; i < count; ++i)
        bits += ((value >> i) & 1) != 0 ? '1' : '0';
    return bits;
}

class RemoteBitbangTest : public OpsBench {
protected:
    ops::RemoteBitbang &Begin(std::string_view bench = "")
    {
        Start(bench);
        bitbang_.emplace(ops::BusMaster{Master(0, 1)});
        return *bitbang_;
    }

    // Feeds the stream, then flushes as the server does when the client
    // pauses; returns every reply.
    std::string Play(const std::string &stream)
    {
        std::string replies;
        const ops::RemoteBitbang::Fed fed = bitbang_->Feed(stream, replies);
        EXPECT_EQ(fed.stop, Stop::None) << bitbang_->Error();
        EXPECT_EQ(fed.used, stream.size());
        EXPECT_TRUE(bitbang_->Flush(replies)) << bitbang_->Error();
        return replies;
    }

    static long Calls(const char *function)
    {
        const std::vector<std::string> names = Functions();
        return std::count(names.begin(), names.end(), function);
    }

    std::optional<ops::RemoteBitbang> bitbang_;
};

class OnBothBuses : public RemoteBitbangTest, public testing::WithParamInterface<bool> {};

TEST_P(OnBothBuses, TheIdcodeShiftedOutIsAnsweredInOrderFromOneFrame)
{
    Begin(GetParam() ? "sim:0/0a+timed" : "");
    std::string stream = kToShiftDr;
    for (int bit = 0; bit < 32; ++bit)
        stream += Clock(bit == 31, false, true); // the last to Exit1-DR
    stream += Clocks({1, 1, 1, 1, 1});
    EXPECT_EQ(Play(stream), Bits(kIdcode, 32));
    EXPECT_EQ(Calls("VizuvaduridEmitterFIFOWrite"), 1);
    const ops::RemoteBitbangCounts &counts = bitbang_->Counts();
    EXPECT_EQ(counts.flushes, 1u);
    EXPECT_EQ(counts.frames, 1u);
    EXPECT_EQ(counts.cells, 9u + 32u + 5u);
    EXPECT_EQ(counts.reads, 32u);
}

INSTANTIATE_TEST_SUITE_P(InstantAndTimed, OnBothBuses, testing::Bool());

// Where a read falls between the writes of a clock decides the level it
// sees: TDO changes on the falling edge, so a read while TCK is high sees
// the level from before the rising edge. Each case starts in Shift-DR with
// TCK low, bit 8 of the IDCODE (0) on TDO, bit 9 (1) next.
TEST_F(RemoteBitbangTest, AReadSeesTheLevelTdoShowsWhereverItFalls)
{
    struct Case {
        const char *what;
        const char *stream;
        const char *replies;
    };
    const Case cases[] = {
        {"a read before each rising edge", "R4" "0R4", "01"},
        {"a read while TCK is high", "4R" "0" "4R", "01"},
        {"two reads while TCK is high", "4RR" "0R", "001"},
        {"two reads before one clock", "RR4" "0R4", "001"},
        {"a read with no clock after it", "4" "0R", "1"},
        {"writes without a rising edge clock nothing", "R1R0R4R", "0000"},
        {"TCK held high clocks once", "4R5R4R0R", "0001"},
    };
    std::string toBit8 = kToShiftDr;
    for (int bit = 0; bit < 8; ++bit)
        toBit8 += Clock(false);
    toBit8 += "0";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        EXPECT_EQ(Play(toBit8 + c.stream), c.replies);
    }
}

TEST_F(RemoteBitbangTest, BlinksAndLineEndsChangeNothing)
{
    Begin();
    EXPECT_EQ(Play("B" + kToShiftDr + "b\r\n" + Clock(0, 0, true) + "B\n" + Clock(0, 0, true)),
              Bits(kIdcode, 2));
}

TEST_F(RemoteBitbangTest, AStreamLongerThanAFrameGoesOutInWholeFrames)
{
    Begin();
    std::string stream;
    for (int i = 0; i < 2500; ++i)
        stream += Clock(false, true, true); // Run-Test/Idle after the first: TDO high
    stream = Clocks({1, 1, 1, 1, 1}) + stream;
    const std::string replies = Play(stream);
    EXPECT_EQ(replies, std::string(2500, '1'));
    const ops::RemoteBitbangCounts &counts = bitbang_->Counts();
    EXPECT_EQ(counts.cells, 2505u);
    EXPECT_EQ(counts.frames, 3u); // 1016 + 1016 + 473 cells
    EXPECT_EQ(counts.flushes, 1u);
    EXPECT_EQ(Calls("VizuvaduridEmitterFIFOWrite"), 3);
}

TEST_F(RemoteBitbangTest, TrstRunsTheBatchThenResetsTheTaps)
{
    Begin();
    // Bit 7 of the IDCODE read (1), bit 8 (0) on TDO; TRST: the TAP goes to
    // Test-Logic-Reset, where TDO reads high; released, a new walk to
    // Shift-DR finds the IDCODE selected again.
    std::string stream = kToShiftDr;
    for (int bit = 0; bit < 7; ++bit)
        stream += Clock(false);
    stream += Clock(false, false, true) + "t" + "0R" + "r" + kToShiftDr;
    for (int bit = 0; bit < 8; ++bit)
        stream += Clock(false);
    stream += Clock(false, false, true);
    EXPECT_EQ(Play(stream), "110");
    const std::vector<std::string> names = Functions();
    const auto reset = std::find(names.begin(), names.end(), "VizuvaduridReset");
    ASSERT_NE(reset, names.end());
    EXPECT_NE(std::find(names.begin(), reset, "VizuvaduridEmitterFIFOWrite"), reset); // the batch ran first
    EXPECT_EQ(Calls("VizuvaduridReset"), 1); // "r" releases TRST: no second reset
    EXPECT_FALSE(bitbang_->SrstAsked());
}

TEST_F(RemoteBitbangTest, SrstIsNotedAndTouchesNothing)
{
    Begin();
    EXPECT_EQ(Play("s" + kToShiftDr + "r" + Clock(0, 0, true)), Bits(kIdcode, 1));
    EXPECT_TRUE(bitbang_->SrstAsked());
    EXPECT_EQ(Calls("VizuvaduridReset"), 0);
}

TEST_F(RemoteBitbangTest, QuitAnswersWhatCameBeforeAndReadsNoFurther)
{
    Begin();
    std::string replies;
    const std::string stream = kToShiftDr + Clock(0, 0, true) + "Q" + Clock(0, 0, true);
    const ops::RemoteBitbang::Fed fed = bitbang_->Feed(stream, replies);
    EXPECT_EQ(fed.stop, Stop::Quit);
    EXPECT_EQ(fed.used, kToShiftDr.size() + 4);
    EXPECT_EQ(replies, Bits(kIdcode, 1));
    EXPECT_FALSE(bitbang_->Pending());
}

TEST_F(RemoteBitbangTest, SwdAndUnknownBytesAreRefusedAfterWhatCameBefore)
{
    struct Case {
        char byte;
        const char *error;
    };
    for (const Case &c : {Case{'c', "remote_bitbang command 'c' is SWD: the master's port is JTAG only"},
                          Case{'O', "remote_bitbang command 'O' is SWD"},
                          Case{'X', "remote_bitbang command 'X' is unknown"},
                          Case{'\0', "remote_bitbang command 0x00 is unknown"},
                          Case{' ', "remote_bitbang command 0x20 is unknown"}}) {
        SCOPED_TRACE(c.error);
        Begin();
        std::string replies;
        const std::string stream = kToShiftDr + Clock(0, 0, true) + c.byte + Clock(0, 0, true);
        const ops::RemoteBitbang::Fed fed = bitbang_->Feed(stream, replies);
        EXPECT_EQ(fed.stop, Stop::Refused);
        EXPECT_EQ(fed.used, kToShiftDr.size() + 4);
        EXPECT_EQ(replies, Bits(kIdcode, 1));
        EXPECT_NE(bitbang_->Error().find(c.error), std::string::npos) << bitbang_->Error();
    }
}

TEST_F(RemoteBitbangTest, ABusThatFailsStopsTheStreamAndSaysWhy)
{
    Begin();
    // Words left in the receiver FIFO by an earlier frame would be taken
    // for replies: the batch is refused instead.
    const std::uint32_t frame[] = {0xDA030002, 0x00000001, 0x44444444, 0x44444444};
    ASSERT_EQ(ops::WriteFrame(Master(0, 1), ops::FrameRef{frame, 4}), PLX_STATUS_OK);
    std::string replies;
    const ops::RemoteBitbang::Fed fed = bitbang_->Feed(kToShiftDr + Clock(0, 0, true) + "Q", replies);
    EXPECT_EQ(fed.stop, Stop::Failed);
    EXPECT_EQ(replies, "");
    EXPECT_NE(bitbang_->Error().find("the receiver FIFO holds 1 words from earlier"), std::string::npos)
        << bitbang_->Error();
}

TEST_F(RemoteBitbangTest, ARestartForgetsTheBatch)
{
    Begin();
    std::string replies;
    EXPECT_EQ(bitbang_->Feed(kToShiftDr + "0R", replies).stop, Stop::None);
    EXPECT_TRUE(bitbang_->Pending());
    EXPECT_EQ(bitbang_->PendingReads(), 1u);
    bitbang_->Restart();
    EXPECT_FALSE(bitbang_->Pending());
    EXPECT_EQ(bitbang_->Counts().cells, 0u);
    EXPECT_EQ(Calls("VizuvaduridEmitterFIFOWrite"), 0);
    EXPECT_EQ(Play(kToShiftDr + Clock(0, 0, true)), Bits(kIdcode, 1));
}

} // namespace
