// BusDevicesTest.cpp: frames executed by master 1 against its EEPROM and
// TAP, through the library interface as the console calls it.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/simcard/FrameCells.h"
#include "tests/platform/dalvo/OpenMaster.h"

namespace {

using Words = std::vector<std::uint32_t>;

// Frames as the console builds them: conversion, then its length patch.
Words I2cFrame(std::vector<std::uint8_t> bytes)
{
    std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
    const int n = I2ctoDalvo(bytes.data(), words.data(), int(bytes.size()));
    words[1] |= (std::uint32_t(bytes.size()) - 1) << 8;
    return Words(words.begin(), words.begin() + n);
}

Words JtagFrame(int32_t (*convert)(const uint8_t *, uint32_t *, int32_t), std::vector<std::uint8_t> bytes)
{
    std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
    const int n = convert(bytes.data(), words.data(), int(bytes.size()));
    words[1] |= (std::uint32_t(bytes.size()) | 0x100) << 8;
    return Words(words.begin(), words.begin() + n);
}

Words Tms(std::vector<std::uint8_t> bytes) { return JtagFrame(&TmstoDalvo, std::move(bytes)); }
Words Tdi(std::vector<std::uint8_t> bytes) { return JtagFrame(&TditoDalvo, std::move(bytes)); }

Words BufferRead(OpenMaster &card, std::uint32_t n)
{
    std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
    BufferRef ref{card.m1, 0};
    EXPECT_EQ(I2cBufferRead(&ref, DALVO_I2C_MODE_EEPROM, words.data(), n), PLX_STATUS_OK);
    return Words(words.begin(), words.begin() + bench::frame::FrameLength(words[0]));
}

void Emit(OpenMaster &card, const Words &words)
{
    ASSERT_EQ(VizuvaduridEmitterFIFOWrite(card.m1, words.data(), int(words.size())), PLX_STATUS_OK);
}

// The receiver FIFO's words up to the first empty one.
Words Received(OpenMaster &card)
{
    Words all;
    for (;;) {
        const Words read = card.Read();
        for (std::uint32_t word : read) {
            if (word == DALVO_FIFO_EMPTY_WORD)
                return all;
            all.push_back(word);
        }
    }
}

TEST(Eeprom, WrittenBytesReadBackFromAddressZero)
{
    OpenMaster card;
    Emit(card, I2cFrame({0xA0, 0x00, 0x12, 0x34}));
    EXPECT_EQ(Received(card), (Words{0x1C0000A0, 0x1C000000, 0x1C000012, 0x1C000034})); // each byte acknowledged
    EXPECT_EQ(card.Status() & (DALVO_STATUS_ACK | DALVO_STATUS_NACK | DALVO_STATUS_BUS_ERROR), DALVO_STATUS_ACK);

    Emit(card, I2cFrame({0xA0, 0x00})); // the pointer back to 0
    Emit(card, BufferRead(card, 2));
    EXPECT_EQ(Received(card), (Words{0x1C0000A0, 0x1C000000, 0x1C0000A1, 0x1C000012, 0x1C000134}));
    EXPECT_EQ(bench::InspectMaster(0, 0x0A, 1)->i2cBuffer, (std::vector<std::uint8_t>{0x12, 0x34}));
    EXPECT_EQ(card.Status() & DALVO_STATUS_BUS_ERROR, 0u);
}

TEST(Eeprom, AnotherAddressGetsNoAcknowledge)
{
    OpenMaster card;
    Emit(card, I2cFrame({0xB0, 0x00, 0x55}));
    // Nobody answers: every slot reads its acknowledge high.
    EXPECT_EQ(Received(card), (Words{0x1C0001B0, 0x1C000100, 0x1C000155}));
    EXPECT_EQ(card.Status() & (DALVO_STATUS_ACK | DALVO_STATUS_NACK), DALVO_STATUS_NACK);
    EXPECT_EQ((*bench::EepromContent(0, 0x0A))[0], 0xFF);

    // The next acknowledged byte clears NACK again.
    Emit(card, I2cFrame({0xA0}));
    EXPECT_EQ(card.Status() & (DALVO_STATUS_ACK | DALVO_STATUS_NACK), DALVO_STATUS_ACK);
}

TEST(Eeprom, StartsErasedAndWritesWrapWithinTheirPageAtStop)
{
    OpenMaster card;
    auto memory = *bench::EepromContent(0, 0x0A);
    EXPECT_EQ(memory, std::vector<std::uint8_t>(256, 0xFF));

    // Ten bytes from address 0x06: 06 07 then back to 00 of the same page.
    Emit(card, I2cFrame({0xA0, 0x06, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    memory = *bench::EepromContent(0, 0x0A);
    const std::vector<std::uint8_t> page(memory.begin(), memory.begin() + 8);
    EXPECT_EQ(page, (std::vector<std::uint8_t>{3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(memory[8], 0xFF);

    // A read wraps over the whole memory: from FF on, FF then 00.
    Emit(card, I2cFrame({0xA0, 0xFF}));
    (void)Received(card);
    Emit(card, BufferRead(card, 2));
    EXPECT_EQ(Received(card), (Words{0x1C0000A1, 0x1C0000FF, 0x1C000103}));
}

TEST(Eeprom, FrameWithoutItsStopWritesNothing)
{
    OpenMaster card;
    // START A0 00 77, then a repeated START (a new frame) before any STOP:
    // hand-built by dropping STOP from the converted frame.
    Words frame = I2cFrame({0xA0, 0x00, 0x77});
    std::uint32_t &last = frame.back();
    ASSERT_EQ(last, 0x000000C0u); // the STOP cell alone in the last word
    last = 0x00000040u;           // STOP becomes a bit cell: malformed
    Emit(card, frame);
    EXPECT_NE(card.Status() & DALVO_STATUS_BUS_ERROR, 0u);
    EXPECT_TRUE(Received(card).empty()); // a malformed frame never reaches the bus
    EXPECT_EQ((*bench::EepromContent(0, 0x0A))[0], 0xFF);
}

TEST(I2cBuffer, BufferFrameWritesTheBufferOutToTheEeprom)
{
    OpenMaster card;
    BufferRef ref{card.m1, 0};
    // What "Wr/ I2c Buf" does with the list A0 00 12 34.
    const std::uint8_t data[] = {0x00, 0x12, 0x34};
    ASSERT_EQ(I2cBufferWrite(&ref, DALVO_I2C_MODE_EEPROM, data, 3), PLX_STATUS_OK);
    Emit(card, I2cFrame({DALVO_I2C_BUFFER_FRAME, 0x00, 0x12, 0x34}));
    EXPECT_EQ(Received(card), (Words{0x1C0000A0, 0x1C000000, 0x1C000012, 0x1C000034}));
    const auto memory = *bench::EepromContent(0, 0x0A);
    EXPECT_EQ(memory[0], 0x12);
    EXPECT_EQ(memory[1], 0x34);

    // The buffer's bytes win over the frame's own; slots beyond the buffer
    // send the frame's bytes.
    const std::uint8_t other[] = {0x02, 0x56};
    ASSERT_EQ(I2cBufferWrite(&ref, DALVO_I2C_MODE_EEPROM, other, 2), PLX_STATUS_OK);
    Emit(card, I2cFrame({DALVO_I2C_BUFFER_FRAME, 0x00, 0x00, 0x78}));
    EXPECT_EQ(Received(card), (Words{0x1C0000A0, 0x1C000002, 0x1C000056, 0x1C000078}));
    EXPECT_EQ((*bench::EepromContent(0, 0x0A))[2], 0x56);
    EXPECT_EQ((*bench::EepromContent(0, 0x0A))[3], 0x78);
}

TEST(Eeprom, SeededFromAnImageFileNamedInTheBenchValue)
{
    const auto image = std::filesystem::temp_directory_path() / ("mastertest-eeprom-" + std::to_string(::getpid()));
    std::ofstream(image, std::ios::binary) << std::string("\xDE\xAD\x00\x01", 4);
    OpenMaster card("sim:0/0a+eeprom=" + image.string());
    std::filesystem::remove(image);
    const auto memory = *bench::EepromContent(0, 0x0A);
    EXPECT_EQ(std::vector(memory.begin(), memory.begin() + 5), (std::vector<std::uint8_t>{0xDE, 0xAD, 0x00, 0x01, 0xFF}));
    Emit(card, I2cFrame({0xA0, 0x00}));
    (void)Received(card);
    Emit(card, BufferRead(card, 4));
    EXPECT_EQ(Received(card), (Words{0x1C0000A1, 0x1C0000DE, 0x1C0000AD, 0x1C000000, 0x1C000101}));
}

TEST(Jtag, TmsToShiftDrAfterResetThen32TdiCellsShiftOutTheIdcode)
{
    OpenMaster card; // the master reset put the TAP in Test-Logic-Reset
    Emit(card, Tms({0x2F}));
    EXPECT_TRUE(Received(card).empty()); // TMS frames sample nothing
    Emit(card, Tdi({0x00, 0x00, 0x00, 0x00}));
    const Words tdo = Received(card);
    ASSERT_EQ(tdo.size(), 4u);
    std::uint32_t idcode = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tdo[std::size_t(i)] & 0xFFFFFF00u, 0x7D000000u);
        idcode |= (tdo[std::size_t(i)] & 0xFF) << (8 * i);
    }
    EXPECT_EQ(idcode, 0x1DA15AFFu);
    EXPECT_EQ(card.Status() & DALVO_STATUS_BUS_ERROR, 0u);
}

TEST(Jtag, BypassDelaysTdiByOneClock)
{
    OpenMaster card;
    Emit(card, Tms({0x37}));             // 1 1 1 0 1 1 0 0: Test-Logic-Reset ... Shift-IR
    Emit(card, Tdi({0xFF}));             // instruction 1111: BYPASS
    Emit(card, Tms({0x39}));             // 1 0 0 1 1 1 0 0: Exit1-IR, Pause-IR, Update-IR ... Shift-DR
    (void)Received(card);                // what the IR shifted out
    Emit(card, Tdi({0xA5, 0x3C}));
    // TDO is TDI one clock late, after the 0 that BYPASS captured:
    // 0x3CA5 << 1 = 0x794A.
    EXPECT_EQ(Received(card), (Words{0x7D00004A, 0x7D000079}));
}

TEST(Jtag, InstructionRegisterCapturesItsFixedPattern)
{
    OpenMaster card;
    Emit(card, Tms({0x37}));
    Emit(card, Tdi({0x00}));
    // Four bits 1000 of the capture (low bits 01 first), then the zeros shifted in.
    EXPECT_EQ(Received(card), (Words{0x7D000001}));
}

TEST(Jtag, NoTapBehindTheOtherMastersReadsTdoHigh)
{
    OpenMaster card;
    MasterDescriptor *m2 = &card.masters[1];
    const Words frame = Tdi({0x00});
    ASSERT_EQ(VizuvaduridEmitterFIFOWrite(m2, frame.data(), int(frame.size())), PLX_STATUS_OK);
    EXPECT_EQ(card.Read(m2)[0], 0x7D0000FFu);
}

// A malformed frame raises BUS_ERROR, never reaches the bus, and the engine
// finds the next good frame after it.
TEST(FrameEngine, MalformedFramesSetTheBusErrorBit)
{
    const Words good = I2cFrame({0xA0});
    struct Case {
        const char *what;
        Words words;
    } cases[] = {
        {"truncated payload", Words(good.begin(), good.end() - 1)},
        {"unknown kind", {0xDA090001, 0x00000000, 0x0000C080}},
        {"no signature", {0x12345678}},
        {"payload longer than a frame", {0xDA0100FF, 0x00000000}},
        {"byte count disagrees", {good[0], 0x00000002, good[2], good[3], good[4]}},
        {"cell after padding", {0xDA010001, 0x00000000, 0xC00080}},
        {"unknown cell", {0xDA010001, 0x00000000, 0x0000C090}},
        {"no START", {0xDA010001, 0x00000000, 0x0000C040}},
        {"JTAG cell with release", {0xDA030002, 0x00000001, 0x44444444, 0x4444444C}},
        {"padding-only word", {0xDA030001, 0x00000000, 0x00000000}},
    };
    for (const Case &c : cases) {
        OpenMaster card;
        Emit(card, c.words);
        EXPECT_NE(card.Status() & DALVO_STATUS_BUS_ERROR, 0u) << c.what;
        EXPECT_TRUE(Received(card).empty()) << c.what;
        // The engine goes on with the next frame.
        Emit(card, good);
        EXPECT_EQ(Received(card), (Words{0x1C0000A0})) << c.what;
        EXPECT_EQ(TxLevel(card.Status()), 0u) << c.what;
        ASSERT_EQ(VizuvaduridReset(card.m1), PLX_STATUS_OK);
        EXPECT_EQ(card.Status(), 0u);
    }
}

TEST(FrameEngine, ZeroWordsBetweenFramesAreIdleAndFramesCanWaitUnderHold)
{
    OpenMaster card;
    Words words = I2cFrame({0xA0});
    words.resize(40, 0); // the console's zero words after a frame
    Emit(card, words);
    EXPECT_EQ(Received(card), (Words{0x1C0000A0}));
    EXPECT_EQ(card.Status() & DALVO_STATUS_BUS_ERROR, 0u);

    // A frame split over two writes runs once HOLD is cleared.
    ASSERT_EQ(VizuvaduridCtrlWrite(card.m1, DALVO_CTRL_HOLD), PLX_STATUS_OK);
    const Words frame = I2cFrame({0xA0, 0x00});
    ASSERT_EQ(VizuvaduridEmitterFIFOWrite(card.m1, frame.data(), 3), PLX_STATUS_OK);
    ASSERT_EQ(VizuvaduridEmitterFIFOWrite(card.m1, frame.data() + 3, int(frame.size()) - 3), PLX_STATUS_OK);
    EXPECT_EQ(TxLevel(card.Status()), std::uint32_t(frame.size()));
    ASSERT_EQ(VizuvaduridCtrlWrite(card.m1, 0), PLX_STATUS_OK);
    EXPECT_EQ(Received(card), (Words{0x1C0000A0, 0x1C000000}));
    EXPECT_EQ(card.Status() & DALVO_STATUS_BUS_ERROR, 0u);
}

TEST(FrameEngine, GarbageNeverCrashesAndNeverOverrunsTheFifos)
{
    OpenMaster card;
    std::uint32_t state = 12345;
    std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
    for (int round = 0; round < 2000; ++round) {
        for (std::uint32_t &word : words) {
            state = state * 1664525u + 1013904223u;
            // Half the words look like headers, to reach the decoder.
            word = (round % 2 == 0 && (state & 3) == 0) ? (0xDA000000u | (state >> 8 & 0x0F0000u) | (state & 0x3F))
                                                       : state;
        }
        VizuvaduridEmitterFIFOWrite(card.m1, words.data(), int(state % (DALVO_FRAME_WORDS + 1)));
        const std::uint32_t status = card.Status();
        EXPECT_LE(RxLevel(status), std::uint32_t(DALVO_RECEIVER_FIFO_WORDS));
        EXPECT_LE(TxLevel(status), std::uint32_t(DALVO_EMITTER_FIFO_WORDS));
    }
    EXPECT_NE(card.Status() & DALVO_STATUS_BUS_ERROR, 0u);
}

} // namespace
