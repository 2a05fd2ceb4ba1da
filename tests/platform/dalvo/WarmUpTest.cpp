// WarmUpTest.cpp: the warm-up a timed loop runs before its write reaches no
// register, records no call and changes nothing the card shows: the write
// after it gives what the same write gives without it. The simulated
// card's registers are reached through a window that counts every access.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "devices/Dalvo.h"
#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"
#include "platform/bench/Runtime.h"
#include "platform/simcard/SimCard.h"
#include "tests/platform/dalvo/SimCardWindow.h"

namespace {

// The simulated card's registers, with every access and warm-up counted.
class CountingWindow final : public SimCardWindow {
public:
    using SimCardWindow::SimCardWindow;
    PlxStatus Read32(std::uint32_t bar, std::uint32_t offset, std::uint32_t &value) override
    {
        ++accesses;
        return SimCardWindow::Read32(bar, offset, value);
    }
    PlxStatus Write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) override
    {
        ++accesses;
        return SimCardWindow::Write32(bar, offset, value);
    }
    PlxStatus ReadPort32(std::uint32_t bar, std::uint32_t offset, std::span<std::uint32_t> words) override
    {
        ++accesses;
        return SimCardWindow::ReadPort32(bar, offset, words);
    }
    PlxStatus WritePort32(std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> words) override
    {
        ++accesses;
        return SimCardWindow::WritePort32(bar, offset, words);
    }
    void WarmPort32(std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> words) override
    {
        ++warmUps;
        SimCardWindow::WarmPort32(bar, offset, words);
    }

    int accesses = 0;
    int warmUps = 0;
};

void CountCall(const char *, void *context)
{
    ++*static_cast<int *>(context);
}

class WarmUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(bench::Configure("sim:0/0a"), "");
        DeviceLocation location{0, 0, 0, 0x0A, ""};
        ASSERT_EQ(PlxPciDeviceOpen(&location, &handle_), PLX_STATUS_OK);
        auto *card = dynamic_cast<bench::SimCard *>(bench::Runtime::Get().FindCard(0, 0x0A));
        ASSERT_NE(card, nullptr);
        auto window = std::make_unique<CountingWindow>(*card);
        window_ = window.get();
        ASSERT_TRUE(bench::ReplaceWindow(0, 0x0A, std::move(window)));
        ASSERT_EQ(VizuvaduridInit(&master_, 1, handle_), PLX_STATUS_OK);
        // A TDI frame of 127 bytes, the longest: 1016 clocks through the
        // default card's TAP, each sampled.
        std::vector<std::uint8_t> bytes(127);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = std::uint8_t(i * 37 + 5);
        frame_.resize(DALVO_FRAME_WORDS);
        frame_.resize(std::size_t(TditoDalvo(bytes.data(), frame_.data(), std::int32_t(bytes.size()))));
        ASSERT_EQ(frame_.size(), std::size_t(DALVO_FRAME_WORDS));
    }
    void TearDown() override { PlxSetCallObserver(nullptr, nullptr); }

    // The master reset, then the frame written after `warmUps` warm-ups of
    // it: the status after the write and the words that came back.
    std::vector<std::uint32_t> WriteAfter(int warmUps)
    {
        EXPECT_EQ(VizuvaduridReset(&master_), PLX_STATUS_OK);
        for (int i = 0; i < warmUps; ++i)
            VizuvaduridEmitterFIFOWarm(&master_, frame_.data(), std::int32_t(frame_.size()));
        EXPECT_EQ(VizuvaduridEmitterFIFOWrite(&master_, frame_.data(), std::int32_t(frame_.size())), PLX_STATUS_OK);
        std::vector<std::uint32_t> seen(1);
        EXPECT_EQ(VizuvaduridStatusRead(&master_, &seen[0]), PLX_STATUS_OK);
        for (;;) {
            std::uint32_t words[DALVO_FIFO_READ_WORDS];
            EXPECT_EQ(VizuvaduridReceiverFIFORead(&master_, words, DALVO_FIFO_READ_WORDS), PLX_STATUS_OK);
            for (std::uint32_t word : words)
                if (word != DALVO_FIFO_EMPTY_WORD)
                    seen.push_back(word);
            if (words[0] == DALVO_FIFO_EMPTY_WORD)
                break;
        }
        return seen;
    }

    PlxDeviceHandle handle_ = nullptr;
    CountingWindow *window_ = nullptr;
    MasterDescriptor master_{};
    std::vector<std::uint32_t> frame_;
};

TEST_F(WarmUp, ReachesNoRegisterAndRecordsNoCall)
{
    int calls = 0;
    PlxSetCallObserver(CountCall, &calls);
    const int accessesBefore = window_->accesses;
    VizuvaduridEmitterFIFOWarm(&master_, frame_.data(), std::int32_t(frame_.size()));
    EXPECT_EQ(window_->accesses, accessesBefore);
    EXPECT_EQ(window_->warmUps, 1) << "the window was readied";
    EXPECT_EQ(calls, 0);
}

TEST_F(WarmUp, TheWriteAfterItGivesWhatItGivesWithout)
{
    const std::vector<std::uint32_t> without = WriteAfter(0);
    ASSERT_GT(without.size(), 100u) << "the TAP's TDO words came back";
    EXPECT_EQ(without[0] & (DALVO_STATUS_BUS_ERROR | DALVO_STATUS_TX_OVERFLOW), 0u);
    EXPECT_EQ((without[0] >> DALVO_STATUS_TX_LEVEL_SHIFT) & DALVO_STATUS_LEVEL_MASK, 0u) << "every word ran";
    EXPECT_EQ(WriteAfter(3), without);
}

// On the master's own state: the warm-ups leave the status and the
// receiver FIFO as they were, with a frame held in the emitter FIFO.
TEST_F(WarmUp, LeavesAHeldFrameAndTheLevelsAsTheyWere)
{
    ASSERT_EQ(VizuvaduridReset(&master_), PLX_STATUS_OK);
    ASSERT_EQ(VizuvaduridCtrlWrite(&master_, DALVO_CTRL_HOLD), PLX_STATUS_OK);
    ASSERT_EQ(VizuvaduridEmitterFIFOWrite(&master_, frame_.data(), 12), PLX_STATUS_OK);
    std::uint32_t before = 0;
    ASSERT_EQ(VizuvaduridStatusRead(&master_, &before), PLX_STATUS_OK);
    ASSERT_EQ((before >> DALVO_STATUS_TX_LEVEL_SHIFT) & DALVO_STATUS_LEVEL_MASK, 12u);
    VizuvaduridEmitterFIFOWarm(&master_, frame_.data(), std::int32_t(frame_.size()));
    std::uint32_t after = 0;
    ASSERT_EQ(VizuvaduridStatusRead(&master_, &after), PLX_STATUS_OK);
    EXPECT_EQ(after, before);
}

// What the write would refuse, the warm-up leaves alone: nothing is read
// through a pointer it may not read.
TEST_F(WarmUp, RefusedArgumentsDoNothing)
{
    MasterDescriptor never{};
    const struct {
        MasterDescriptor *master;
        const std::uint32_t *words;
        std::int32_t count;
    } cases[] = {
        {nullptr, frame_.data(), 12},
        {&never, frame_.data(), 12},
        {&master_, nullptr, 12},
        {&master_, frame_.data(), -1},
        {&master_, frame_.data(), DALVO_FRAME_WORDS + 1},
    };
    for (const auto &c : cases) {
        VizuvaduridEmitterFIFOWarm(c.master, c.words, c.count);
        EXPECT_EQ(window_->warmUps, 0) << c.count;
    }
    // The window's call answers as the port write would.
    const int accesses = window_->accesses;
    EXPECT_EQ(PlxBarWarmPort32(nullptr, 2, 0, frame_.data(), 12), PLX_STATUS_INVALID_HANDLE);
    EXPECT_EQ(PlxBarWarmPort32(handle_, 2, 0, nullptr, 12), PLX_STATUS_NULL_PARAM);
    EXPECT_EQ(PlxBarWarmPort32(handle_, 2, 2, frame_.data(), 12), PLX_STATUS_INVALID_ARG);
    EXPECT_EQ(PlxBarWarmPort32(handle_, 2, 0, frame_.data(), 4097), PLX_STATUS_INVALID_ARG);
    EXPECT_EQ(window_->warmUps, 0);
    EXPECT_EQ(PlxBarWarmPort32(handle_, 2, 0, frame_.data(), 12), PLX_STATUS_OK);
    EXPECT_EQ(window_->warmUps, 1);
    EXPECT_EQ(window_->accesses, accesses);
}

} // namespace
