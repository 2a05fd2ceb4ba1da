// RegisterModelTest.cpp: the simulated card at register level, through the
// window calls: reset values, the side effects of each register, R/clear,
// the FIFOs' bounds, the buffer windows and the bridge's reset bit.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"
#include "platform/registers/BridgeRegisters.h"
#include "platform/registers/MasterRegisters.h"

namespace {

namespace reg = regs::master;

// Each test gets a freshly configured simulated card, opened through the same library calls an
// application would use. The helpers add a master's block offset to a register offset, so a test
// names a register and a master (1 to 4, master 1 by default). Their checks are EXPECTs: a failed
// call is recorded and the test carries on.
class RegisterModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bench has to be configured before the open, and both are ASSERTs: a fatal failure in
        // SetUp skips the test body, which would otherwise run on a null handle.
        ASSERT_EQ(bench::Configure("sim:0/0a"), "");
        // Bus 0 and slot 0x0A name the card given as "sim:0/0a" above; the bench calls in the
        // tests below pass the same pair.
        DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
        ASSERT_EQ(PlxPciDeviceOpen(&location, &m_handle), PLX_STATUS_OK);
    }

    std::uint32_t Read(std::uint32_t offset, int master = 1)
    {
        // Preset to a value no test expects, so a call that reports success without filling it in
        // cannot pass for a register that reads 0.
        std::uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(PlxBarRead32(m_handle, reg::kBar, reg::Block(master) + offset, &value), PLX_STATUS_OK);
        return value;
    }
    void Write(std::uint32_t offset, std::uint32_t value, int master = 1)
    {
        EXPECT_EQ(PlxBarWrite32(m_handle, reg::kBar, reg::Block(master) + offset, value), PLX_STATUS_OK);
    }
    void Emit(const std::vector<std::uint32_t> &words, int master = 1)
    {
        // Every word goes to the one port address. The call is expected to succeed even when the
        // FIFO is full, so lost words show up in the status and lost registers, not in the return
        // code.
        EXPECT_EQ(PlxBarWritePort32(m_handle, reg::kBar, reg::Block(master) + reg::kEmitterPort, words.data(),
                                    int32_t(words.size())),
                  PLX_STATUS_OK);
    }
    std::uint32_t Cntrl()
    {
        std::uint32_t value = 0;
        EXPECT_EQ(PlxBarRead32(m_handle, regs::bridge::kBar, regs::bridge::kCntrl, &value), PLX_STATUS_OK);
        return value;
    }

    PlxDeviceHandle m_handle = nullptr;
};

std::vector<std::uint32_t> Counting(std::size_t n, std::uint32_t from)
{
    std::vector<std::uint32_t> words(n);
    std::iota(words.begin(), words.end(), from);
    return words;
}

TEST_F(RegisterModel, EveryRegisterOfEveryBlockReadsZeroAfterOpen)
{
    // The sweep also reads the receiver port, which gives 0 because its FIFO is empty. ASSERT
    // stops at the first wrong register instead of printing one failure per offset.
    for (int master = 1; master <= 4; ++master)
        for (std::uint32_t offset = 0; offset < reg::kBlockSize; offset += 4)
            ASSERT_EQ(Read(offset, master), 0u) << "master " << master << " offset " << std::hex << offset;
    EXPECT_EQ(Cntrl(), 0u);
}

TEST_F(RegisterModel, ControlKeepsEveryBitAndLoopbackTurnsEmittedWordsAround)
{
    // The pattern leaves bits 0 and 1 clear, so this step covers bits 2 to 31.
    Write(reg::kControl, 0xFFFFFFFC);
    EXPECT_EQ(Read(reg::kControl), 0xFFFFFFFCu);
    Write(reg::kControl, DALVO_CTRL_LOOPBACK);
    Emit(Counting(3, 0xA0));
    // Comparing the whole word also shows that no flag is set and that the emitter level is back
    // to 0: the three words have all moved to the receiver.
    EXPECT_EQ(Read(reg::kStatus), 3u << DALVO_STATUS_RX_LEVEL_SHIFT);
    EXPECT_EQ(Read(reg::kReceiverPort), 0xA0u);
    std::uint32_t two[2] = {};
    // Each read of the port takes one word off the FIFO: A0 went above, A1 and A2 go here. The
    // address has no Block() term, so this reaches master 1 because its block starts at offset 0.
    EXPECT_EQ(PlxBarReadPort32(m_handle, reg::kBar, reg::kReceiverPort, two, 2), PLX_STATUS_OK);
    EXPECT_EQ(two[1], 0xA2u);
    // An empty receiver FIFO reads 0 and stays empty; the emitter port reads 0.
    EXPECT_EQ(Read(reg::kReceiverPort), 0u);
    EXPECT_EQ(Read(reg::kEmitterPort), 0u);
    EXPECT_EQ(Read(reg::kStatus), 0u);
    // Master 2 saw none of it.
    EXPECT_EQ(Read(reg::kControl, 2), 0u);
}

TEST_F(RegisterModel, FullFifosFlagTheOverflowAndLostCountsUntilItIsRead)
{
    Write(reg::kControl, DALVO_CTRL_LOOPBACK);
    Emit(Counting(256, 0));
    Emit(Counting(256, 256));
    Emit(Counting(8, 512));
    // Words 0 to 519 were sent and the FIFO holds 512, so the last 8 are lost while the level
    // stays at 512.
    EXPECT_EQ(Read(reg::kStatus), DALVO_STATUS_RX_OVERFLOW | 512u << DALVO_STATUS_RX_LEVEL_SHIFT);
    EXPECT_EQ(Read(reg::kLost), 8u << reg::kLostReceivedShift);
    EXPECT_EQ(Read(reg::kLost), 0u); // cleared by the read
    // Had new words pushed out old ones, the first word left would be 8.
    EXPECT_EQ(Read(reg::kReceiverPort), 0u); // the oldest words are kept

    // Hold keeps the words in the emitter, so this time the emitter fills up: 512 stay and 5 are
    // refused. These are counted in a different field of the lost register from words lost on
    // reception.
    Write(reg::kControl, DALVO_CTRL_HOLD, 3);
    Emit(Counting(256, 0), 3);
    Emit(Counting(256, 0), 3);
    Emit(Counting(5, 0), 3);
    EXPECT_EQ(Read(reg::kStatus, 3), DALVO_STATUS_TX_OVERFLOW | 512u << DALVO_STATUS_TX_LEVEL_SHIFT);
    EXPECT_EQ(Read(reg::kLost, 3), 5u << reg::kLostRefusedShift);
    EXPECT_EQ(Read(reg::kLost, 3), 0u);
}

TEST_F(RegisterModel, ResetCommandClearsTheMasterButNotItsBuffers)
{
    // The lowest byte of a window word is the first byte of the buffer, so this stores 11 22 33
    // 44, and length 3 leaves the 44 out.
    Write(reg::kI2cWindow, 0x44332211);
    Write(reg::kI2cLength, 3);
    Write(reg::kControl, DALVO_CTRL_HOLD | DALVO_CTRL_LOOPBACK);
    Emit(Counting(4, 1));
    // With a flag raised, words waiting and control bits set, the zeros read after the reset each
    // show something that was cleared.
    ASSERT_TRUE(bench::RaiseStatusFlags(0, 0x0A, 1, DALVO_STATUS_NACK));
    Write(reg::kCommand, reg::kCommandReset);
    EXPECT_EQ(Read(reg::kCommand), 0u); // done at once
    EXPECT_EQ(Read(reg::kStatus), 0u);
    EXPECT_EQ(Read(reg::kControl), 0u);
    EXPECT_EQ(Read(reg::kI2cLength), 3u);
    EXPECT_EQ(bench::InspectMaster(0, 0x0A, 1)->i2cBuffer, (std::vector<std::uint8_t>{0x11, 0x22, 0x33}));
    // Other command bits do nothing.
    Write(reg::kControl, DALVO_CTRL_HOLD);
    // Every bit but bit 0 is set. Hold surviving the write shows that no reset took place.
    Write(reg::kCommand, 0xFFFFFFFE);
    EXPECT_EQ(Read(reg::kControl), std::uint32_t(DALVO_CTRL_HOLD));
}

TEST_F(RegisterModel, BufferWindowsHoldFourBytesAWordAndLengthsStopAt256)
{
    struct Buffer {
        std::uint32_t window;
        std::uint32_t length;
        // A pointer to member selects which of the master's three buffers a row inspects, so one
        // loop serves all the windows.
        std::vector<std::uint8_t> bench::MasterState::*bytes;
    };
    for (const Buffer &b : {Buffer{reg::kI2cWindow, reg::kI2cLength, &bench::MasterState::i2cBuffer},
                            Buffer{reg::kTdiWindow, reg::kTdiLength, &bench::MasterState::tdiBuffer},
                            Buffer{reg::kTmsWindow, reg::kTmsLength, &bench::MasterState::tmsBuffer}}) {
        // Offset 0xFC is the last word of the window, bytes 252 to 255.
        Write(b.window + 0xFC, 0xDDCCBBAA);
        Write(b.window, 0x04030201);
        Write(b.length, 5);
        EXPECT_EQ(bench::InspectMaster(0, 0x0A, 1).value().*b.bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 0}));
        // The length bounds the bytes the master reports, not the window: with length 5 the last
        // word still reads back.
        EXPECT_EQ(Read(b.window + 0xFC), 0xDDCCBBAAu);
        Write(b.length, 0x1000);
        EXPECT_EQ(Read(b.length), 256u);
        // Byte 255 is the top byte of the word written at 0xFC. The parentheses are needed because
        // [] binds tighter than .*.
        EXPECT_EQ((bench::InspectMaster(0, 0x0A, 1).value().*b.bytes)[255], 0xDD);
    }
}

TEST_F(RegisterModel, TheBridgesResetBitHoldsTheMastersInResetAndKeepsTheOtherBits)
{
    // Gives master 4 a control bit and two held words, so that the reset has state to clear.
    Write(reg::kControl, DALVO_CTRL_HOLD, 4);
    Emit(Counting(2, 7), 4);
    // Bit 30 is the reset bit; 0x123 stands for the other bits, which must survive both writes.
    ASSERT_EQ(PlxBarWrite32(m_handle, regs::bridge::kBar, regs::bridge::kCntrl, 0x40000123), PLX_STATUS_OK);
    // Held in reset: the blocks read 0 and ignore writes.
    EXPECT_EQ(Read(reg::kStatus, 4), 0u);
    Write(reg::kControl, DALVO_CTRL_HOLD, 4);
    ASSERT_EQ(PlxBarWrite32(m_handle, regs::bridge::kBar, regs::bridge::kCntrl, 0x00000123), PLX_STATUS_OK);
    EXPECT_EQ(Cntrl(), 0x123u);
    // Zero here shows two things: the value from before the reset did not come back, and the write
    // made during the reset was dropped, not kept for later.
    EXPECT_EQ(Read(reg::kControl, 4), 0u);
    EXPECT_EQ(Read(reg::kStatus, 4), 0u);
}

TEST_F(RegisterModel, TheResetFaultMakesTheBridgeRefuseItsRegisters)
{
    ASSERT_TRUE(bench::InjectFault(0, 0x0A, "reset"));
    // Starts at 0 so that the all-ones value checked below must come from the failed read itself.
    // Cntrl() cannot be used here because it expects success.
    std::uint32_t value = 0;
    EXPECT_EQ(PlxBarRead32(m_handle, regs::bridge::kBar, regs::bridge::kCntrl, &value), PLX_STATUS_IO_ERROR);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_EQ(PlxBarWrite32(m_handle, regs::bridge::kBar, regs::bridge::kCntrl, 0), PLX_STATUS_IO_ERROR);
    EXPECT_EQ(Read(reg::kStatus), 0u); // the masters still answer
}

} // namespace
