// FifoLoopTest.cpp: the FIFO write loop through its hooks: the order of the
// steps in a loop, the counts, a stop request, the loops that make no
// write, the failed calls it counts, and the run's closing texts.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "ops/FifoLoop.h"
#include "tests/ops/OpsBench.h"

namespace {

using opstest::OpsBench;

// A steady run that records what the loop asked and told, in order.
class RecordedLoop : public ops::SteadyLoop {
public:
    using SteadyLoop::SteadyLoop;

    void ShowLoop(std::uint32_t loop) override
    {
        steps.push_back("show " + std::to_string(loop) + " after " + std::to_string(bench::Journal().size()));
    }
    bool StopRequested() override { return stop; }
    void Refusal(ops::LoopRefusal refusal) override { refusals.push_back(refusal); }

    std::vector<std::string> steps;
    std::vector<ops::LoopRefusal> refusals;
    bool stop = false;
};

std::array<std::uint32_t, 2> Frame()
{
    return {0x1C0001A0, 0x000000FF};
}

TEST_F(OpsBench, EachLoopResetsWhenAskedShowsItselfThenWrites)
{
    Start();
    const std::array<std::uint32_t, 2> frame = Frame();
    RecordedLoop loop(Master(0, 2), {frame.data(), 2}, 3, 0, true);
    std::uint32_t loopIndex = 0;
    const ops::LoopCounts counts = ops::RunFifoLoop(loop, loopIndex);

    EXPECT_FALSE(counts.stopped);
    EXPECT_EQ(counts.completed, 3u);
    EXPECT_EQ(counts.writes, 3u);
    EXPECT_EQ(counts.failedCalls, 0u);
    EXPECT_EQ(loopIndex, 4u); // one more than the last loop
    // The reset comes before the loop is shown, the write after.
    EXPECT_EQ(loop.steps, (std::vector<std::string>{"show 1 after 1", "show 2 after 3", "show 3 after 5"}));
    EXPECT_EQ(Functions(), (std::vector<std::string>{"PlxPciBoardReset", "VizuvaduridEmitterFIFOWrite",
                                                     "PlxPciBoardReset", "VizuvaduridEmitterFIFOWrite",
                                                     "PlxPciBoardReset", "VizuvaduridEmitterFIFOWrite"}));
    EXPECT_EQ(Lines()[1], "VizuvaduridEmitterFIFOWrite(card@00:0A/m2, [1C0001A0 000000FF], 0x2) = 0x200 OK");
    EXPECT_EQ(loop.refusals, std::vector<ops::LoopRefusal>(3, ops::LoopRefusal::None));
}

TEST_F(OpsBench, AStopRequestEndsTheRunAtTheNextCheckWithTheLoopThatSawIt)
{
    Start();
    const std::array<std::uint32_t, 2> frame = Frame();
    RecordedLoop loop(Master(0, 1), {frame.data(), 2}, 10, 0, false);
    bench::AfterEmitterWrite(4, [&loop] { loop.stop = true; });
    std::uint32_t loopIndex = 0;
    const ops::LoopCounts counts = ops::RunFifoLoop(loop, loopIndex);

    EXPECT_TRUE(counts.stopped);
    EXPECT_EQ(counts.completed, 4u);
    EXPECT_EQ(counts.writes, 4u);
    EXPECT_EQ(loopIndex, 5u);
    EXPECT_EQ(loop.steps.size(), 5u);
}

TEST_F(OpsBench, ARunOfNoLoopsTouchesNothing)
{
    Start();
    const std::array<std::uint32_t, 2> frame = Frame();
    RecordedLoop loop(Master(0, 1), {frame.data(), 2}, 0, 0, true);
    std::uint32_t loopIndex = 99;
    const ops::LoopCounts counts = ops::RunFifoLoop(loop, loopIndex);
    EXPECT_EQ(counts.completed, 0u);
    EXPECT_EQ(loopIndex, 1u);
    EXPECT_TRUE(loop.steps.empty());
    EXPECT_TRUE(bench::Journal().empty());
}

// A loop whose card or count changed during the run: it makes no write and
// says why, every loop, before its pause.
class ChangingLoop : public RecordedLoop {
public:
    ChangingLoop(std::optional<ops::MasterRef> target, ops::FrameRef frame)
        : RecordedLoop(ops::MasterRef{}, frame, 2, 0, true), m_target(target)
    {
    }
    std::optional<ops::MasterRef> Target() override { return m_target; }

private:
    std::optional<ops::MasterRef> m_target;
};

TEST_F(OpsBench, ALoopWithoutACardOrWithACountOutsideTheFrameMakesNoWrite)
{
    Start();
    const std::array<std::uint32_t, DALVO_FRAME_WORDS + 1> words{};
    struct Case {
        bool card;
        std::int64_t count;
        ops::LoopRefusal refusal;
    };
    for (const Case &c : {Case{false, 2, ops::LoopRefusal::NoCard}, Case{true, 0, ops::LoopRefusal::WordCount},
                          Case{true, 257, ops::LoopRefusal::WordCount}, Case{true, -1, ops::LoopRefusal::WordCount},
                          Case{false, 0, ops::LoopRefusal::NoCard}}) {
        bench::ClearJournal();
        ChangingLoop loop(c.card ? cards_.Master(0, 1) : std::nullopt, {words.data(), c.count});
        std::uint32_t loopIndex = 0;
        const ops::LoopCounts counts = ops::RunFifoLoop(loop, loopIndex);
        EXPECT_EQ(counts.completed, 2u) << c.count;
        EXPECT_EQ(counts.writes, 0u) << c.count;
        EXPECT_EQ(loop.refusals, std::vector<ops::LoopRefusal>(2, c.refusal)) << c.count;
        // Without a card, no reset either; with one, only the resets.
        EXPECT_EQ(Functions(), std::vector<std::string>(c.card ? 2 : 0, "PlxPciBoardReset")) << c.count;
    }
}

TEST_F(OpsBench, FailedCallsAreCountedAndTheFirstIsNamed)
{
    Start();
    const ops::MasterRef master = Master(0, 1);
    // Held frames stay in the emitter FIFO: two frames of 256 words fill it.
    ASSERT_EQ(VizuvaduridCtrlWrite(master.master, DALVO_CTRL_HOLD), PLX_STATUS_OK);
    const std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
    RecordedLoop loop(master, {words.data(), DALVO_FRAME_WORDS}, 4, 0, false);
    std::uint32_t loopIndex = 0;
    const ops::LoopCounts counts = ops::RunFifoLoop(loop, loopIndex);
    EXPECT_EQ(counts.writes, 4u);
    EXPECT_EQ(counts.failedCalls, 2u);
    EXPECT_STREQ(counts.firstFailedCall, "VizuvaduridEmitterFIFOWrite");
    EXPECT_EQ(counts.firstFailure, PLX_STATUS_FIFO_FULL);
}

TEST(FifoLoopTexts, AreTheConsolesOwn)
{
    EXPECT_STREQ(ops::kCycleCompletedText, "Cycle completed   (Reset button)");
    char text[64];
    for (const auto &[completed, expected] : {std::pair{0, "Interrupt : 0 loop(s) completed."},
                                              std::pair{17, "Interrupt : 17 loop(s) completed."},
                                              std::pair{-1, "Interrupt : -1 loop(s) completed."}}) {
        EXPECT_EQ(ops::FormatInterruptText(text, sizeof text, completed), static_cast<int>(std::strlen(expected)));
        EXPECT_STREQ(text, expected);
    }
    // A short buffer keeps what fits, ended.
    char shortText[10];
    ops::FormatInterruptText(shortText, sizeof shortText, 5);
    EXPECT_STREQ(shortText, "Interrupt");
}

} // namespace
