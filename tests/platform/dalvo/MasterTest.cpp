// MasterTest.cpp: the simulated master's registers and FIFOs through
// libDalvo.so, and every refusal of a descriptor or count.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include "tests/platform/dalvo/OpenMaster.h"

namespace {

// Fills n words with consecutive values starting at from, so a word's value tells its place in the
// FIFO: Counting(40, 0xCAFE0000) ends at 0xCAFE0027. A lost, doubled or swapped word therefore
// fails the comparison.
std::vector<std::uint32_t> Counting(std::size_t n, std::uint32_t from)
{
    std::vector<std::uint32_t> words(n);
    std::iota(words.begin(), words.end(), from);
    return words;
}

TEST(Master, AfterResetTheStatusIsZeroAndTheFifoReadsEmpty)
{
    OpenMaster card;
    EXPECT_EQ(card.Status(), 0u);
    // Reading an empty FIFO is no error: Read() itself expects PLX_STATUS_OK, and all 32 places
    // are filled with the empty word.
    EXPECT_EQ(card.Read(), std::vector<std::uint32_t>(32, DALVO_FIFO_EMPTY_WORD));
}

TEST(Master, LoopbackReturnsTheEmittedWordsInOrder)
{
    OpenMaster card;
    ASSERT_EQ(VizuvaduridCtrlWrite(card.m1, DALVO_CTRL_LOOPBACK), PLX_STATUS_OK);
    const auto words = Counting(40, 0xCAFE0000);
    ASSERT_EQ(VizuvaduridEmitterFIFOWrite(card.m1, words.data(), 40), PLX_STATUS_OK);
    // The comparison is with the whole status, not just its level field: 40 words wait in the
    // receiver, the emitter level is 0 and no flag is set.
    EXPECT_EQ(card.Status(), 40u << DALVO_STATUS_RX_LEVEL_SHIFT);

    // A read takes the words out of the FIFO, so the level goes from 40 to 8 here and to 0 with
    // the second read.
    const auto first = card.Read();
    EXPECT_EQ(first, std::vector(words.begin(), words.begin() + 32));
    // The second read gets the last 8 and then the empty word.
    auto expected = std::vector(words.begin() + 32, words.end());
    expected.resize(32, DALVO_FIFO_EMPTY_WORD);
    EXPECT_EQ(card.Read(), expected);
    EXPECT_EQ(card.Status(), 0u);
}

TEST(Master, BusClocksAreHeldToTheirRangesAndKeptByAReset)
{
    OpenMaster card;
    // Each case gives the clock asked for and the clock read back. Values outside the range go to
    // its nearest end (I2C 10000000 becomes 5000000, 1 becomes 1000), but 0 is not treated as too
    // low: it picks the default, 100000 for I2C and 1000000 for JTAG.
    const struct {
        std::int32_t bus;
        std::uint32_t set;
        std::uint32_t held;
    } cases[] = {
        {DALVO_BUS_I2C, 400000, 400000},   {DALVO_BUS_I2C, 10000000, 5000000}, {DALVO_BUS_I2C, 1, 1000},
        {DALVO_BUS_I2C, 0, 100000},        {DALVO_BUS_JTAG, 10000000, 10000000}, {DALVO_BUS_JTAG, 90000000, 50000000},
        {DALVO_BUS_JTAG, 0, 1000000},
    };
    for (const auto &c : cases) {
        std::uint32_t hz = 0;
        EXPECT_EQ(VizuvaduridBusClock(card.m1, c.bus, &c.set, &hz), PLX_STATUS_OK) << c.set;
        EXPECT_EQ(hz, c.held) << c.bus << " " << c.set;
    }
    // 400000 differs from the I2C default of 100000, so a reset that put the default back would
    // show. The calls below also use the two pointers separately: a null last argument only sets,
    // a null third argument only reads.
    const std::uint32_t fast = 400000;
    ASSERT_EQ(VizuvaduridBusClock(card.m1, DALVO_BUS_I2C, &fast, nullptr), PLX_STATUS_OK);
    ASSERT_EQ(VizuvaduridReset(card.m1), PLX_STATUS_OK);
    std::uint32_t hz = 0;
    EXPECT_EQ(VizuvaduridBusClock(card.m1, DALVO_BUS_I2C, nullptr, &hz), PLX_STATUS_OK);
    EXPECT_EQ(hz, fast);
    // Each master has its own.
    EXPECT_EQ(VizuvaduridBusClock(&card.masters[1], DALVO_BUS_I2C, nullptr, &hz), PLX_STATUS_OK);
    EXPECT_EQ(hz, 100000u);
}

TEST(Master, MastersOfOneCardAreSeparate)
{
    OpenMaster card;
    // Loopback is switched on for the second master only. The first master is then read before the
    // second, so a word that had strayed into its FIFO would be found there.
    ASSERT_EQ(VizuvaduridCtrlWrite(&card.masters[1], DALVO_CTRL_LOOPBACK), PLX_STATUS_OK);
    const std::uint32_t word = 0x11223344;
    ASSERT_EQ(VizuvaduridEmitterFIFOWrite(&card.masters[1], &word, 1), PLX_STATUS_OK);
    EXPECT_EQ(card.Read(card.m1)[0], DALVO_FIFO_EMPTY_WORD);
    EXPECT_EQ(card.Read(&card.masters[1])[0], word);
}

TEST(Master, ReceiverFifoIsBoundedAndReportsOverflow)
{
    OpenMaster card;
    ASSERT_EQ(VizuvaduridCtrlWrite(card.m1, DALVO_CTRL_LOOPBACK), PLX_STATUS_OK);
    const auto words = Counting(256, 0);
    // Three writes of 256 make 768 words, more than the receiver holds. Each write still returns
    // PLX_STATUS_OK, because with loopback the words leave the emitter; the loss shows only in the
    // status flag.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(VizuvaduridEmitterFIFOWrite(card.m1, words.data(), 256), PLX_STATUS_OK);
    const std::uint32_t status = card.Status();
    EXPECT_EQ(RxLevel(status), std::uint32_t(DALVO_RECEIVER_FIFO_WORDS));
    EXPECT_NE(status & DALVO_STATUS_RX_OVERFLOW, 0u);
    // The oldest words were kept.
    EXPECT_EQ(card.Read(), std::vector(words.begin(), words.begin() + 32));
    // The overflow flag and the words still waiting both go with the reset, so the status is
    // exactly 0 again.
    ASSERT_EQ(VizuvaduridReset(card.m1), PLX_STATUS_OK);
    EXPECT_EQ(card.Status(), 0u);
}

TEST(Master, HoldKeepsWordsInTheBoundedEmitterFifo)
{
    OpenMaster card;
    // LOOPBACK is set together with HOLD so that a word getting past the hold would turn up in the
    // receiver.
    ASSERT_EQ(VizuvaduridCtrlWrite(card.m1, DALVO_CTRL_HOLD | DALVO_CTRL_LOOPBACK), PLX_STATUS_OK);
    const auto words = Counting(200, 1);
    EXPECT_EQ(VizuvaduridEmitterFIFOWrite(card.m1, words.data(), 200), PLX_STATUS_OK);
    EXPECT_EQ(VizuvaduridEmitterFIFOWrite(card.m1, words.data(), 200), PLX_STATUS_OK);
    // Equality with the bare emitter level also shows that nothing has reached the receiver and no
    // overflow is flagged yet.
    EXPECT_EQ(card.Status(), 400u << DALVO_STATUS_TX_LEVEL_SHIFT);
    // 112 of these fit, the rest is refused.
    EXPECT_EQ(VizuvaduridEmitterFIFOWrite(card.m1, words.data(), 200), PLX_STATUS_FIFO_FULL);
    // The refused write was not all or nothing: 400 words plus the 112 that fit bring the level to
    // the full 512, and the overflow flag records the rest.
    std::uint32_t status = card.Status();
    EXPECT_EQ(TxLevel(status), std::uint32_t(DALVO_EMITTER_FIFO_WORDS));
    EXPECT_NE(status & DALVO_STATUS_TX_OVERFLOW, 0u);
    EXPECT_EQ(card.Read()[0], DALVO_FIFO_EMPTY_WORD);

    // Releasing HOLD lets the words through.
    ASSERT_EQ(VizuvaduridCtrlWrite(card.m1, DALVO_CTRL_LOOPBACK), PLX_STATUS_OK);
    status = card.Status();
    EXPECT_EQ(TxLevel(status), 0u);
    EXPECT_EQ(RxLevel(status), std::uint32_t(DALVO_RECEIVER_FIFO_WORDS));
    EXPECT_EQ(card.Read(), std::vector(words.begin(), words.begin() + 32));
}

TEST(Master, ResetEmptiesBothFifosAndClearsStatusAndControl)
{
    OpenMaster card;
    const std::uint32_t preload[] = {1, 2, 3};
    // The bench puts words and flags straight into master 1 of the card at bus 0, slot 0x0A, so no
    // bus traffic is needed to give the reset something to clear.
    ASSERT_TRUE(bench::PreloadReceiver(0, 0x0A, 1, preload));
    ASSERT_TRUE(bench::RaiseStatusFlags(0, 0x0A, 1, DALVO_STATUS_BUS_ERROR | DALVO_STATUS_NACK));
    // Without HOLD the three words written next would leave the emitter, and its level could not
    // be 3 below.
    ASSERT_EQ(VizuvaduridCtrlWrite(card.m1, DALVO_CTRL_HOLD), PLX_STATUS_OK);
    ASSERT_EQ(VizuvaduridEmitterFIFOWrite(card.m1, preload, 3), PLX_STATUS_OK);
    // The shifts bind tighter than the ORs, so this is two flags plus a level of 3 in each of the
    // two level fields. HOLD is set at this point yet adds nothing to the status.
    EXPECT_EQ(card.Status(), DALVO_STATUS_BUS_ERROR | DALVO_STATUS_NACK | 3u << DALVO_STATUS_RX_LEVEL_SHIFT |
                                 3u << DALVO_STATUS_TX_LEVEL_SHIFT);
    EXPECT_EQ(card.Read()[2], 3u);

    ASSERT_EQ(VizuvaduridReset(card.m1), PLX_STATUS_OK);
    EXPECT_EQ(card.Status(), 0u);
    // The status does not show the control register, so the bench is asked for it directly.
    EXPECT_EQ(bench::InspectMaster(0, 0x0A, 1)->control, 0u);
    EXPECT_EQ(card.Read()[0], DALVO_FIFO_EMPTY_WORD);
}

TEST(Master, BufferWritesFillTheMastersBuffers)
{
    OpenMaster card;
    // The second field is an option and must be 0 here; a reference with option 1 is refused in
    // RefusesCountsModesAndOptionsOutOfRange.
    BufferRef ref{card.m1, 0};
    const std::uint8_t i2c[] = {0x00, 0x12, 0x34};
    const std::uint8_t tdi[] = {0x01, 0x02};
    const std::uint8_t tms[] = {0x1F};
    EXPECT_EQ(I2cBufferWrite(&ref, DALVO_I2C_MODE_EEPROM, i2c, 3), PLX_STATUS_OK);
    EXPECT_EQ(JtagBufTDIWrite(&ref, DALVO_JTAG_MODE_REPLACE, tdi, 2), PLX_STATUS_OK);
    EXPECT_EQ(JtagBufTMSWrite(&ref, DALVO_JTAG_MODE_REPLACE, tms, 1), PLX_STATUS_OK);
    auto state = bench::InspectMaster(0, 0x0A, 1);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->i2cBuffer, std::vector<std::uint8_t>(i2c, i2c + 3));
    EXPECT_EQ(state->tdiBuffer, std::vector<std::uint8_t>(tdi, tdi + 2));
    EXPECT_EQ(state->tmsBuffer, std::vector<std::uint8_t>(tms, tms + 1));

    // An empty write empties the buffer; the buffers live through a reset.
    EXPECT_EQ(I2cBufferWrite(&ref, DALVO_I2C_MODE_EEPROM, nullptr, 0), PLX_STATUS_OK);
    // This resets the whole board, not just one master. The I2C buffer was emptied before it and
    // the TDI buffer left at 2 bytes, so the kept size shows that the reset does not touch it.
    ASSERT_EQ(PlxPciBoardReset(card.handle), PLX_STATUS_OK);
    state = bench::InspectMaster(0, 0x0A, 1);
    EXPECT_TRUE(state->i2cBuffer.empty());
    EXPECT_EQ(state->tdiBuffer.size(), 2u);
}

// Each refusal with its code; none writes through a pointer it was not
// meant to, and the reads still fill what they promise.
TEST(Master, RefusesWhatIsNotAnInitialisedDescriptor)
{
    OpenMaster card;
    MasterDescriptor zero{};
    // The forged descriptor is a valid one with a single word changed, which shows that the
    // contents must agree with each other and that a plausible look is not enough.
    MasterDescriptor forged = *card.m1;
    forged.opaque[2] = 3; // another master number without its check
    MasterDescriptor garbage;
    std::memset(&garbage, 0xA5, sizeof garbage);
    for (MasterDescriptor *bad : {&zero, &forged, &garbage}) {
        EXPECT_EQ(VizuvaduridReset(bad), PLX_STATUS_NOT_INITIALISED);
        const std::uint32_t word = 0;
        EXPECT_EQ(VizuvaduridEmitterFIFOWrite(bad, &word, 1), PLX_STATUS_NOT_INITIALISED);
        // The array starts at 0 so that the empty words found afterwards must come from the
        // refused read. A caller that ignores the return code then sees an empty FIFO, not stale
        // data.
        std::array<std::uint32_t, 32> words{};
        EXPECT_EQ(VizuvaduridReceiverFIFORead(bad, words.data(), 32), PLX_STATUS_NOT_INITIALISED);
        EXPECT_TRUE(std::all_of(words.begin(), words.end(), [](std::uint32_t w) { return w == DALVO_FIFO_EMPTY_WORD; }));
        // Starts at a nonzero value to show that a refused status read still stores 0.
        std::uint32_t status = 0x1234;
        EXPECT_EQ(VizuvaduridStatusRead(bad, &status), PLX_STATUS_NOT_INITIALISED);
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(VizuvaduridCtrlWrite(bad, 1), PLX_STATUS_NOT_INITIALISED);
        BufferRef ref{bad, 0};
        const std::uint8_t byte = 0;
        EXPECT_EQ(I2cBufferWrite(&ref, DALVO_I2C_MODE_EEPROM, &byte, 1), PLX_STATUS_NOT_INITIALISED);
        EXPECT_EQ(JtagBufTDIWrite(&ref, 0, &byte, 1), PLX_STATUS_NOT_INITIALISED);
        EXPECT_EQ(JtagBufTMSWrite(&ref, 0, &byte, 1), PLX_STATUS_NOT_INITIALISED);
        std::array<std::uint32_t, DALVO_FRAME_WORDS> frame{};
        EXPECT_EQ(I2cBufferRead(&ref, DALVO_I2C_MODE_EEPROM, frame.data(), 2), PLX_STATUS_NOT_INITIALISED);
        EXPECT_EQ(frame[0], 0u);
    }
    // Descriptors of a bench that was replaced are refused too.
    ASSERT_EQ(bench::Configure("sim:0/0a"), "");
    // The descriptor's own bytes have not changed since the constructor filled it. Configuring the
    // bench again is what makes it invalid, so masters must be initialised anew after each
    // Configure.
    EXPECT_EQ(VizuvaduridReset(card.m1), PLX_STATUS_NOT_INITIALISED);
}

TEST(Master, RefusesNullPointers)
{
    OpenMaster card;
    EXPECT_EQ(VizuvaduridInit(nullptr, 1, card.handle), PLX_STATUS_NULL_PARAM);
    EXPECT_EQ(VizuvaduridReset(nullptr), PLX_STATUS_NULL_PARAM);
    std::uint32_t status = 0;
    EXPECT_EQ(VizuvaduridStatusRead(nullptr, &status), PLX_STATUS_NULL_PARAM);
    EXPECT_EQ(VizuvaduridStatusRead(card.m1, nullptr), PLX_STATUS_NULL_PARAM);
    EXPECT_EQ(VizuvaduridEmitterFIFOWrite(card.m1, nullptr, 4), PLX_STATUS_NULL_PARAM);
    // A null pointer is accepted when the count is 0, since there is nothing to read through it;
    // the same pointer with a count of 4 is refused just above.
    EXPECT_EQ(VizuvaduridEmitterFIFOWrite(card.m1, nullptr, 0), PLX_STATUS_OK);
    EXPECT_EQ(VizuvaduridReceiverFIFORead(card.m1, nullptr, 32), PLX_STATUS_NULL_PARAM);
    const std::uint8_t byte = 0;
    std::uint32_t frame[DALVO_FRAME_WORDS];
    EXPECT_EQ(I2cBufferWrite(nullptr, DALVO_I2C_MODE_EEPROM, &byte, 1), PLX_STATUS_NULL_PARAM);
    EXPECT_EQ(I2cBufferRead(nullptr, DALVO_I2C_MODE_EEPROM, frame, 1), PLX_STATUS_NULL_PARAM);
    BufferRef ref{card.m1, 0};
    EXPECT_EQ(I2cBufferRead(&ref, DALVO_I2C_MODE_EEPROM, nullptr, 1), PLX_STATUS_NULL_PARAM);
    EXPECT_EQ(I2cBufferWrite(&ref, DALVO_I2C_MODE_EEPROM, nullptr, 1), PLX_STATUS_NULL_PARAM);
    EXPECT_EQ(JtagBufTDIWrite(&ref, 0, nullptr, 1), PLX_STATUS_NULL_PARAM);
    // Here the reference exists but its master is null. That answers as a null parameter, not as
    // an uninitialised descriptor.
    BufferRef noMaster{nullptr, 0};
    EXPECT_EQ(JtagBufTMSWrite(&noMaster, 0, &byte, 1), PLX_STATUS_NULL_PARAM);
}

TEST(Master, RefusesCountsModesAndOptionsOutOfRange)
{
    OpenMaster card;
    // One word larger than the limit, so the memory behind the pointer is real even for the count
    // that is one too many.
    std::array<std::uint32_t, DALVO_FRAME_WORDS + 1> words{};
    EXPECT_EQ(VizuvaduridEmitterFIFOWrite(card.m1, words.data(), -1), PLX_STATUS_INVALID_ARG);
    EXPECT_EQ(VizuvaduridEmitterFIFOWrite(card.m1, words.data(), DALVO_FRAME_WORDS + 1), PLX_STATUS_INVALID_ARG);
    // A count out of range queues nothing at all, unlike a write to a full FIFO, which takes the
    // words that fit.
    EXPECT_EQ(card.Status(), 0u);

    std::array<std::uint32_t, 40> read;
    // The marker 0x42 shows which places a read writes: none for the counts 33 and -1, and exactly
    // places 0 to 2 for a count of 3, leaving place 3 marked.
    read.fill(0x42);
    EXPECT_EQ(VizuvaduridReceiverFIFORead(card.m1, read.data(), 33), PLX_STATUS_INVALID_ARG);
    EXPECT_EQ(VizuvaduridReceiverFIFORead(card.m1, read.data(), -1), PLX_STATUS_INVALID_ARG);
    EXPECT_EQ(read[0], 0x42u); // a count it refuses is never written
    EXPECT_EQ(VizuvaduridReceiverFIFORead(card.m1, read.data(), 3), PLX_STATUS_OK);
    EXPECT_EQ(read[2], DALVO_FIFO_EMPTY_WORD);
    EXPECT_EQ(read[3], 0x42u);

    BufferRef ref{card.m1, 0};
    std::array<std::uint8_t, DALVO_I2C_BUFFER_BYTES + 1> bytes{};
    EXPECT_EQ(I2cBufferWrite(&ref, DALVO_I2C_MODE_EEPROM, bytes.data(), -1), PLX_STATUS_INVALID_ARG);
    EXPECT_EQ(I2cBufferWrite(&ref, DALVO_I2C_MODE_EEPROM, bytes.data(), DALVO_I2C_BUFFER_BYTES + 1),
              PLX_STATUS_INVALID_ARG);
    // The limit itself is accepted. This full buffer is also what the last check of the test
    // relies on.
    EXPECT_EQ(I2cBufferWrite(&ref, DALVO_I2C_MODE_EEPROM, bytes.data(), DALVO_I2C_BUFFER_BYTES), PLX_STATUS_OK);
    EXPECT_EQ(I2cBufferWrite(&ref, 0, bytes.data(), 1), PLX_STATUS_INVALID_ARG);
    EXPECT_EQ(JtagBufTDIWrite(&ref, 64, bytes.data(), 1), PLX_STATUS_INVALID_ARG);
    EXPECT_EQ(JtagBufTMSWrite(&ref, 0, bytes.data(), DALVO_JTAG_BUFFER_BYTES + 1), PLX_STATUS_INVALID_ARG);
    std::uint32_t frame[DALVO_FRAME_WORDS] = {};
    EXPECT_EQ(I2cBufferRead(&ref, 0, frame, 1), PLX_STATUS_INVALID_ARG);
    EXPECT_EQ(frame[0], 0u);
    BufferRef withOption{card.m1, 1};
    EXPECT_EQ(I2cBufferWrite(&withOption, DALVO_I2C_MODE_EEPROM, bytes.data(), 1), PLX_STATUS_INVALID_ARG);
    // The size is still that of the one accepted write. Had a later refused call stored its single
    // byte, it would be 1.
    EXPECT_EQ(bench::InspectMaster(0, 0x0A, 1)->i2cBuffer.size(), std::size_t(DALVO_I2C_BUFFER_BYTES));
}

TEST(Master, InitRefusesUnknownHandlesAndMasterNumbers)
{
    OpenMaster card;
    MasterDescriptor descriptor{};
    // Its address serves as a handle that is not null but was never returned by an open, so a null
    // check alone would let it through.
    int notACard = 0;
    EXPECT_EQ(VizuvaduridInit(&descriptor, 1, nullptr), PLX_STATUS_INVALID_HANDLE);
    EXPECT_EQ(VizuvaduridInit(&descriptor, 1, reinterpret_cast<PlxDeviceHandle>(&notACard)), PLX_STATUS_INVALID_HANDLE);
    // The card has masters 1 to 4; the cases are the numbers just outside that range and a
    // negative one.
    for (int bad : {0, 5, -1})
        EXPECT_EQ(VizuvaduridInit(&descriptor, bad, card.handle), PLX_STATUS_INVALID_ARG) << bad;
    // A failed init leaves a descriptor that every call refuses.
    MasterDescriptor reused = *card.m1;
    // The copy was valid before this call, so the refusal that follows shows that a failed init
    // also invalidates what the descriptor held.
    EXPECT_EQ(VizuvaduridInit(&reused, 9, card.handle), PLX_STATUS_INVALID_ARG);
    EXPECT_EQ(VizuvaduridReset(&reused), PLX_STATUS_NOT_INITIALISED);
}

TEST(Master, CardWhoseOpenFailedHasNoMasters)
{
    // The "!open" suffix makes the simulated card fail its open, while the configuration itself is
    // accepted.
    ASSERT_EQ(bench::Configure("sim:0/0a!open"), "");
    DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
    PlxDeviceHandle handle = nullptr;
    ASSERT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OPEN_FAILED);
    MasterDescriptor descriptor{};
    // The handle comes out of the failed open unusable, so init refuses it and the descriptor
    // stays uninitialised. The status read then overwrites the 7 with 0.
    EXPECT_EQ(VizuvaduridInit(&descriptor, 1, handle), PLX_STATUS_INVALID_HANDLE);
    std::uint32_t status = 7;
    EXPECT_EQ(VizuvaduridStatusRead(&descriptor, &status), PLX_STATUS_NOT_INITIALISED);
    EXPECT_EQ(status, 0u);
}

} // namespace
