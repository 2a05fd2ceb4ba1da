// DriverTest.cpp: libDalvo.so as a register-level driver on cards that are
// not the simulated one: a card of zeros (quiet, writes go through), a card
// that reads all ones (gone), one whose reset never ends, one without BAR2;
// and the exact accesses each master call makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "devices/Dalvo.h"
#include "devices/DalvoCard.h"
#include "platform/bench/Bench.h"
#include "platform/registers/MasterRegisters.h"
#include "tests/platform/TestWindow.h"

namespace {

namespace reg = regs::master;

// The card at 0/0a opened with `card` as its window, master `number` set up.
struct DriverCard {
    // Opens the simulated card first, then puts the test window in its place and sets up the
    // master. The result of the set-up is kept and not asserted, because some tests expect it to
    // fail.
    explicit DriverCard(std::shared_ptr<TestCard> card_, int number = 1) : card(std::move(card_))
    {
        EXPECT_EQ(bench::Configure("sim:0/0a"), "");
        DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
        EXPECT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
        // Has to come after the open and before the init, so that the init already talks to the
        // test card. A null card leaves the device with no window at all.
        EXPECT_TRUE(bench::ReplaceWindow(0, 0x0A, card ? std::make_unique<TestWindow>(card) : nullptr));
        init = VizuvaduridInit(&master, number, handle);
        // Drops the accesses made by the init, so each test compares only those of its own calls.
        if (card)
            card->accesses.clear();
    }
    // Shared with the window, so a test can read the recorded accesses while the driver is using
    // the card.
    std::shared_ptr<TestCard> card;
    PlxDeviceHandle handle = nullptr;
    MasterDescriptor master{};
    PlxStatus init = 0;
};

// The access a test expects: direction, BAR 2, the offset within the given master's register
// block, and the value. For a read the value is what the card returned.
Access R(std::uint32_t offset, std::uint32_t value, int master = 1) { return {false, 2, reg::Block(master) + offset, value}; }
Access W(std::uint32_t offset, std::uint32_t value, int master = 1) { return {true, 2, reg::Block(master) + offset, value}; }

// Master m's STATUS, which its init reads, lies in master m's block of the
// card's profile; a card no profile describes is driven as the PLX 9030 card.
TEST(Driver, InitReadsTheStatusInTheBlockOfTheCardsProfile)
{
    const DalvoCardProfile *plx = DalvoCardProfileOf(DALVO_PLX_VENDOR_ID, DALVO_PLX9030_DEVICE_ID);
    ASSERT_NE(plx, nullptr);
    for (const auto &[value, device] : {std::pair{"sim:0/0a", 0x9030u}, {"sim:0/0a@10b5:9050", 0x9050u}}) {
        SCOPED_TRACE(value);
        ASSERT_EQ(bench::Configure(value), "");
        DeviceLocation location{device, 0x10B5, 0, 0x0A, ""};
        PlxDeviceHandle handle = nullptr;
        ASSERT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
        const auto card = std::make_shared<TestCard>(0, false);
        ASSERT_TRUE(bench::ReplaceWindow(0, 0x0A, std::make_unique<TestWindow>(card)));
        for (int number = 1; number <= plx->masters; ++number) {
            card->accesses.clear();
            MasterDescriptor master{};
            ASSERT_EQ(VizuvaduridInit(&master, number, handle), PLX_STATUS_OK) << number;
            const std::vector<Access> expected{
                {false, plx->masterBar, DalvoCardMasterBlock(plx, number) + reg::kStatus, 0}};
            EXPECT_EQ(card->accesses, expected) << number;
        }
        MasterDescriptor beyond{};
        EXPECT_EQ(VizuvaduridInit(&beyond, plx->masters + 1, handle), PLX_STATUS_INVALID_ARG);
    }
}

TEST(Driver, ACardOfZerosIsQuietAndTakesEveryWrite)
{
    DriverCard zeros(std::make_shared<TestCard>(0, false), 2);
    ASSERT_EQ(zeros.init, PLX_STATUS_OK);
    MasterDescriptor *m2 = &zeros.master;

    std::array<std::uint32_t, DALVO_FRAME_WORDS> frame{};
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = 0x1C000000 + std::uint32_t(i);
    EXPECT_EQ(VizuvaduridEmitterFIFOWrite(m2, frame.data(), DALVO_FRAME_WORDS), PLX_STATUS_OK);
    // The port writes are held: CONTROL.HOLD set around them, then CONTROL
    // as it was. CONTROL is read once, for the first frame on this window;
    // every later frame costs one read, STATUS's.
    std::vector<Access> expected{R(reg::kStatus, 0, 2), R(reg::kControl, 0, 2), W(reg::kControl, DALVO_CTRL_HOLD, 2)};
    for (const std::uint32_t word : frame)
        expected.push_back(W(reg::kEmitterPort, word, 2));
    expected.push_back(W(reg::kControl, 0, 2));
    EXPECT_EQ(zeros.card->accesses, expected);
    zeros.card->accesses.clear();
    EXPECT_EQ(VizuvaduridEmitterFIFOWrite(m2, frame.data(), DALVO_FRAME_WORDS), PLX_STATUS_OK);
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(zeros.card->accesses, expected);

    zeros.card->accesses.clear();
    std::array<std::uint32_t, DALVO_FIFO_READ_WORDS> words{};
    EXPECT_EQ(VizuvaduridReceiverFIFORead(m2, words.data(), DALVO_FIFO_READ_WORDS), PLX_STATUS_OK);
    EXPECT_TRUE(std::all_of(words.begin(), words.end(), [](std::uint32_t w) { return w == DALVO_FIFO_EMPTY_WORD; }));
    std::uint32_t status = 0x55;
    EXPECT_EQ(VizuvaduridStatusRead(m2, &status), PLX_STATUS_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(VizuvaduridCtrlWrite(m2, DALVO_CTRL_LOOPBACK), PLX_STATUS_OK);
    EXPECT_EQ(VizuvaduridReset(m2), PLX_STATUS_OK);
    BufferRef ref{m2, 0};
    const std::uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(JtagBufTDIWrite(&ref, DALVO_JTAG_MODE_REPLACE, bytes, 5), PLX_STATUS_OK);
    const std::vector<Access> calls{
        R(reg::kStatus, 0, 2),                                     // the receiver FIFO is empty: no port read
        R(reg::kStatus, 0, 2),                                     // status
        W(reg::kControl, DALVO_CTRL_LOOPBACK, 2), R(reg::kStatus, 0, 2), // control, then the read that pushes it
        W(reg::kCommand, reg::kCommandReset, 2),  R(reg::kCommand, 0, 2), // reset, done
        R(reg::kStatus, 0, 2), W(reg::kTdiWindow, 0x44332211, 2), W(reg::kTdiWindow + 4, 0x55, 2),
        W(reg::kTdiLength, 5, 2), R(reg::kStatus, 0, 2),
    };
    EXPECT_EQ(zeros.card->accesses, calls);
}

TEST(Driver, TheReceiverReadTakesOnlyTheWordsWaiting)
{
    const auto card = std::make_shared<TestCard>();
    // A stuck register gives this value on every read, so the level stays at 3 even after words
    // have been taken.
    card->stuck[{2, reg::kStatus}] = 3u << DALVO_STATUS_RX_LEVEL_SHIFT;
    card->stuck[{2, reg::kReceiverPort}] = 0x1C0000A0;
    DriverCard driver(card);
    std::array<std::uint32_t, DALVO_FIFO_READ_WORDS> words{};
    EXPECT_EQ(VizuvaduridReceiverFIFORead(&driver.master, words.data(), DALVO_FIFO_READ_WORDS), PLX_STATUS_OK);
    EXPECT_EQ(words[2], 0x1C0000A0u);
    // The three waiting words fill indexes 0 to 2; the rest of the caller's array is filled with
    // the empty word.
    EXPECT_EQ(words[3], DALVO_FIFO_EMPTY_WORD);
    // STATUS is read once and its level used as the count. A loop that asked again after each word
    // would not end at three here.
    EXPECT_EQ(card->accesses.size(), 4u); // STATUS, then three port reads
}

TEST(Driver, AFullEmitterFifoIsReportedAndTheFifoRefusesTheRest)
{
    const auto card = std::make_shared<TestCard>();
    // With 500 words reported, 12 more make 512 and still fit, while 13 would make 513. The level
    // is stuck, so the first write does not use up room for the second.
    card->stuck[{2, reg::kStatus}] = 500u << DALVO_STATUS_TX_LEVEL_SHIFT;
    DriverCard driver(card);
    const std::array<std::uint32_t, 13> words{};
    EXPECT_EQ(VizuvaduridEmitterFIFOWrite(&driver.master, words.data(), 12), PLX_STATUS_OK);
    EXPECT_EQ(VizuvaduridEmitterFIFOWrite(&driver.master, words.data(), 13), PLX_STATUS_FIFO_FULL);
}

// A PCI read that no device answers returns all ones. Each call has to notice this by itself, as
// the descriptor is still passed on after its init failed.
TEST(Driver, ACardThatReadsAllOnesIsGone)
{
    DriverCard gone(std::make_shared<TestCard>(0xFFFFFFFF, false));
    EXPECT_EQ(gone.init, PLX_STATUS_CARD_GONE);
    MasterDescriptor *m = &gone.master;
    const std::uint32_t word = 1;
    EXPECT_EQ(VizuvaduridEmitterFIFOWrite(m, &word, 1), PLX_STATUS_CARD_GONE);
    std::array<std::uint32_t, DALVO_FIFO_READ_WORDS> words{};
    EXPECT_EQ(VizuvaduridReceiverFIFORead(m, words.data(), DALVO_FIFO_READ_WORDS), PLX_STATUS_CARD_GONE);
    // The array is filled with empty words even on failure, so a caller that ignores the result
    // finds no stale data.
    EXPECT_EQ(words[0], DALVO_FIFO_EMPTY_WORD);
    std::uint32_t status = 0;
    EXPECT_EQ(VizuvaduridStatusRead(m, &status), PLX_STATUS_CARD_GONE);
    // The status call hands over the raw value along with the error.
    EXPECT_EQ(status, 0xFFFFFFFFu);
    EXPECT_EQ(VizuvaduridCtrlWrite(m, 1), PLX_STATUS_CARD_GONE);
    EXPECT_EQ(VizuvaduridReset(m), PLX_STATUS_CARD_GONE);
    BufferRef ref{m, 0};
    EXPECT_EQ(I2cBufferWrite(&ref, DALVO_I2C_MODE_EEPROM, nullptr, 0), PLX_STATUS_CARD_GONE);
    std::array<std::uint32_t, DALVO_FRAME_WORDS> frame{};
    EXPECT_EQ(I2cBufferRead(&ref, DALVO_I2C_MODE_EEPROM, frame.data(), 1), PLX_STATUS_CARD_GONE);
    // Nothing was sent to the port of a card that is gone.
    EXPECT_TRUE(std::none_of(gone.card->accesses.begin(), gone.card->accesses.end(),
                             [](const Access &a) { return a.write && a.offset == reg::kEmitterPort; }));
}

TEST(Driver, AResetThatNeverEndsTimesOut)
{
    const auto card = std::make_shared<TestCard>();
    // The reset bit reads back as set for ever in master 3's block, so polling never sees the
    // reset finish.
    card->stuck[{2, reg::Block(3) + reg::kCommand}] = reg::kCommandReset;
    DriverCard driver(card, 3);
    EXPECT_EQ(VizuvaduridReset(&driver.master), PLX_STATUS_TIMEOUT);
    // At least the write and two polls. The exact number depends on the time-out, so only the
    // first and the last access are compared.
    ASSERT_GE(card->accesses.size(), 3u);
    EXPECT_EQ(card->accesses.front(), W(reg::kCommand, reg::kCommandReset, 3));
    EXPECT_EQ(card->accesses.back(), R(reg::kCommand, reg::kCommandReset, 3));
}

TEST(Driver, TheBusClockIsWrittenWhenAskedThenReadBack)
{
    DriverCard zeros(std::make_shared<TestCard>(0, false), 2);
    MasterDescriptor *m2 = &zeros.master;
    // Passed by pointer: with a rate the call writes the register before reading it back, with
    // null it only reads.
    const std::uint32_t fast = 400000;
    std::uint32_t hz = 7;
    // A card of zeros holds nothing: its register reads 0, the reset rate.
    EXPECT_EQ(VizuvaduridBusClock(m2, DALVO_BUS_I2C, &fast, &hz), PLX_STATUS_OK);
    // The result is the rate read back and not the one asked for, so a caller sees what the card
    // really took.
    EXPECT_EQ(hz, 100000u);
    EXPECT_EQ(VizuvaduridBusClock(m2, DALVO_BUS_JTAG, nullptr, &hz), PLX_STATUS_OK);
    EXPECT_EQ(hz, 1000000u);
    EXPECT_EQ(zeros.card->accesses,
              (std::vector<Access>{W(reg::kI2cClock, fast, 2), R(reg::kI2cClock, 0, 2), R(reg::kTckClock, 0, 2)}));
    zeros.card->accesses.clear();
    // 2 is neither the I2C nor the JTAG bus. The call is refused before it touches the card, and
    // the rate is set to 0.
    EXPECT_EQ(VizuvaduridBusClock(m2, 2, &fast, &hz), PLX_STATUS_INVALID_ARG);
    EXPECT_EQ(hz, 0u);
    EXPECT_TRUE(zeros.card->accesses.empty());
    EXPECT_EQ(VizuvaduridBusClock(nullptr, DALVO_BUS_I2C, nullptr, &hz), PLX_STATUS_NULL_PARAM);

    DriverCard gone(std::make_shared<TestCard>(0xFFFFFFFF, false));
    EXPECT_EQ(VizuvaduridBusClock(&gone.master, DALVO_BUS_I2C, nullptr, &hz), PLX_STATUS_CARD_GONE);
    EXPECT_EQ(hz, 0u);
}

// A missing BAR 2 is reported as unsupported, not as a card that is gone, and later calls on the
// same descriptor say the same.
TEST(Driver, ACardWithoutBar2HasItsMastersRefused)
{
    DriverCard none(nullptr);
    EXPECT_EQ(none.init, PLX_STATUS_UNSUPPORTED);
    std::uint32_t status = 7;
    EXPECT_EQ(VizuvaduridStatusRead(&none.master, &status), PLX_STATUS_UNSUPPORTED);
    // The 7 is replaced by 0 here, whereas a card that is gone leaves all ones in the status.
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(VizuvaduridReset(&none.master), PLX_STATUS_UNSUPPORTED);
}

} // namespace
