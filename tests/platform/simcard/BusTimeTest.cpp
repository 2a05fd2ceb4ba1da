// BusTimeTest.cpp: a card given +timed runs its frames at the clock
// registers' rate, on a frozen bus clock that the test moves: the emitter
// level drains and the receiver fills as cells run, BUSY shows the frame
// running, HOLD holds its start; the default card stays instant.
#include "tests/platform/simcard/CardFixture.h"

namespace {

namespace reg = regs::master;

// I2C list A0 00 12 34 as the console converts it: 38 cells, 12 words.
const std::vector<std::uint32_t> kWrite = {0xDA01000A, 0x00000004, 0x41404180, 0x40404040, 0x40404D40, 0x40404040,
                                           0x404D4040, 0x40414040, 0x4D404140, 0x41414040, 0x40404140, 0x0000C04D};

class BusTime : public simcardtest::CardFixture {
protected:
    void SetUp() override { bench::FreezeBusTime(); }

    struct Seen {
        bool busy;
        std::uint32_t emitter;
        std::uint32_t receiver;
    };
    Seen Look()
    {
        const std::uint32_t status = Read(reg::kStatus);
        return {(status & DALVO_STATUS_BUSY) != 0, reg::EmitterLevel(status), reg::ReceiverLevel(status)};
    }
};

TEST_F(BusTime, CellsRunAtTheI2cClockAsTheRegistersAreRead)
{
    Open("sim:0/0a+timed");
    Emit(kWrite);
    struct Step {
        std::int64_t advanceNs;
        Seen seen;
    };
    // 10 us a cell at 100 kHz: START, then a byte slot every 90 us.
    const Step steps[] = {
        {0, {true, 10, 0}},       // header and length word taken at the start
        {99'999, {true, 8, 0}},   // 9 cells ran: two payload words drained
        {1, {true, 8, 1}},        // the 10th cell ends the first slot: its word
        {180'000, {true, 3, 3}},  // 28 cells
        {99'999, {true, 1, 4}},   // 37 cells, the last slot's word: STOP still to come
        {1, {false, 0, 4}},       // done
        {1'000'000, {false, 0, 4}},
    };
    for (const Step &step : steps) {
        bench::AdvanceBusTime(step.advanceNs);
        const Seen seen = Look();
        EXPECT_EQ(seen.busy, step.seen.busy) << "after " << step.advanceNs;
        EXPECT_EQ(seen.emitter, step.seen.emitter) << "after " << step.advanceNs;
        EXPECT_EQ(seen.receiver, step.seen.receiver) << "after " << step.advanceNs;
    }
    EXPECT_EQ(Read(reg::kReceiverPort), 0x1C0000A0u);
}

TEST_F(BusTime, TheClockRegistersSetTheRateAndReadZeroForTheirDefault)
{
    Open("sim:0/0a+timed");
    EXPECT_EQ(Read(reg::kI2cClock), 0u);
    EXPECT_EQ(Read(reg::kTckClock), 0u);
    Write(reg::kI2cClock, 400'000);
    EXPECT_EQ(Read(reg::kI2cClock), 400'000u);
    Emit(kWrite);
    bench::AdvanceBusTime(38 * 2'500 - 1);
    EXPECT_TRUE(Look().busy);
    bench::AdvanceBusTime(1);
    EXPECT_EQ(Look().receiver, 4u);

    // TDI 00 00 00 00: 32 cells at the default 1 MHz, then at 10 MHz.
    const std::vector<std::uint32_t> tdi = {0xDA030008, 4, 0x44444444, 0x44444444, 0x44444444, 0x44444444,
                                            0x44444444, 0x44444444, 0x44444444, 0x44444444};
    Emit(tdi);
    bench::AdvanceBusTime(31'999);
    EXPECT_EQ(Look().receiver, 4u + 3u);
    bench::AdvanceBusTime(1);
    EXPECT_EQ(Look().receiver, 8u);
    Write(reg::kTckClock, 10'000'000);
    Emit(tdi);
    bench::AdvanceBusTime(3'200);
    EXPECT_EQ(Look().receiver, 12u);

    // Written values are held to their ranges; 0 is the default again.
    Write(reg::kI2cClock, 1);
    EXPECT_EQ(Read(reg::kI2cClock), reg::kMinClock);
    Write(reg::kTckClock, 0xFFFFFFFF);
    EXPECT_EQ(Read(reg::kTckClock), reg::kMaxTckClock);
    Write(reg::kI2cClock, 0);
    EXPECT_EQ(Read(reg::kI2cClock), 0u);
}

TEST_F(BusTime, AFrameQueuedBehindAnotherStartsWhenItEndsAndHoldDelaysTheStart)
{
    Open("sim:0/0a+timed");
    Emit(kWrite);
    Emit(kWrite);
    EXPECT_EQ(Look().emitter, 10u + 12u);
    bench::AdvanceBusTime(380'000);
    EXPECT_EQ(Look().receiver, 4u);
    EXPECT_TRUE(Look().busy) << "the second frame started when the first ended";
    bench::AdvanceBusTime(380'000);
    EXPECT_EQ(Look().receiver, 8u);

    Write(reg::kControl, DALVO_CTRL_HOLD);
    Emit(kWrite);
    bench::AdvanceBusTime(1'000'000);
    EXPECT_EQ(Look().emitter, 12u) << "held";
    Write(reg::kControl, 0);
    bench::AdvanceBusTime(379'999);
    EXPECT_TRUE(Look().busy) << "the frame started when HOLD cleared";
    bench::AdvanceBusTime(1);
    EXPECT_FALSE(Look().busy);
    EXPECT_EQ(Look().receiver, 12u);
}

TEST_F(BusTime, AResetStopsTheFrameRunningAndTheDefaultCardIsInstant)
{
    Open("sim:0/0a+timed");
    Emit(kWrite);
    bench::AdvanceBusTime(100'000);
    Write(reg::kCommand, reg::kCommandReset);
    bench::AdvanceBusTime(1'000'000);
    EXPECT_EQ(Read(reg::kStatus), 0u);

    Open("sim:0/0a");
    Emit(kWrite);
    EXPECT_EQ(Read(reg::kStatus), 0x401u) << "acknowledged, four words, not busy";
}

} // namespace

namespace {

// After a refused address the master sends STOP in the next period and the
// rest of the transfer takes no bus time: S, the address slot, P.
TEST_F(BusTime, ARefusedAddressEndsTheTransferAtOnce)
{
    Open("sim:0/0a+timed");
    frame::CellFrames cells(frame::CellKind::I2c);
    simcardtest::I2cWrite(cells, 0x51, {0x00, 0x01}); // 1 + 27 + 1 cells, nobody at 0x51
    for (const auto &words : cells.Take())
        Emit(words);
    bench::AdvanceBusTime(11 * 10'000 - 1); // START, 9 cells of the address, the STOP
    EXPECT_TRUE(Look().busy);
    bench::AdvanceBusTime(1);
    const Seen seen = Look();
    EXPECT_FALSE(seen.busy);
    EXPECT_EQ(seen.emitter, 0u);
    EXPECT_EQ(seen.receiver, 3u);
}

} // namespace
