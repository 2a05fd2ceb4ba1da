// ConversionTest.cpp: the three conversions and the I2C buffer read frame:
// word counts, the words themselves, bounds, and decoding what they encode.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "devices/Dalvo.h"
#include "platform/simcard/FrameCells.h"
#include "tests/platform/dalvo/OpenMaster.h"

namespace frame = bench::frame;

namespace {

// A frame buffer with guard words behind its 256, to catch any write past it.
struct GuardedFrame {
    // Distinct from the values the tests expect in a frame, so a guard word that has been
    // overwritten shows up as a plain mismatch.
    static constexpr std::uint32_t kGuard = 0x5EC0DE5A;
    std::array<std::uint32_t, DALVO_FRAME_WORDS + 16> words;
    // The frame's own 256 words get the guard value too, so a test can also look at the word just
    // behind a short frame and see an overrun that stays inside the buffer.
    GuardedFrame() { words.fill(kGuard); }
    // Looks only at the 16 words behind the 256, so it says nothing about unused words inside the
    // frame area.
    bool GuardsIntact() const
    {
        return std::all_of(words.begin() + DALVO_FRAME_WORDS, words.end(), [](std::uint32_t w) { return w == kGuard; });
    }
};

// Test bytes in steps of 37, wrapped to eight bits: A0, C5, EA, 0F and so on. As 37 is odd, no
// value comes back within 256 bytes, so a swapped or repeated byte changes the result. A negative
// n is not allowed.
std::vector<std::uint8_t> Bytes(int n)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        bytes[std::size_t(i)] = std::uint8_t(0xA0 + 37 * i);
    return bytes;
}

// The console's count for an I2C buffer read of n bytes.
std::uint32_t ConsoleReadWords(std::uint32_t n) { return ((9 * n + 11) >> 2) + (((n - 1) & 3) == 0 ? 2 : 3); }

// Checks one row per byte count. For n = 2 the I2C frame has 2 + ceil(20 / 4) = 7 words, the JTAG
// frames 2 + 4 = 6, and the buffer read 2 + ceil(29 / 4) = 10.
TEST(Conversion, WordCountsForTheListedByteCounts)
{
    struct Row {
        int n;
        int i2c, jtag, bufferRead;
    } rows[] = {
        // i2c = 2 + ceil((9n + 2) / 4), jtag = 2 + 2n, bufferRead = 2 + ceil((9n + 11) / 4)
        {0, 3, 2, 5},    {1, 5, 4, 7},     {2, 7, 6, 10},    {3, 10, 8, 12},
        {4, 12, 10, 14}, {5, 14, 12, 16}, {16, 39, 34, 41}, {50, 115, 102, 118},
    };
    // The conversions need no card; the buffer read does, because its BufferRef names an open
    // master.
    OpenMaster card;
    for (const Row &row : rows) {
        const auto bytes = Bytes(row.n);
        std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
        EXPECT_EQ(I2ctoDalvo(bytes.data(), words.data(), row.n), row.i2c) << row.n;
        EXPECT_EQ(TditoDalvo(bytes.data(), words.data(), row.n), row.jtag) << row.n;
        EXPECT_EQ(TmstoDalvo(bytes.data(), words.data(), row.n), row.jtag) << row.n;
        BufferRef ref{card.m1, 0};
        // Clears the header left by the TMS conversion, so the length below can only come from the
        // buffer read.
        words.fill(0);
        EXPECT_EQ(I2cBufferRead(&ref, DALVO_I2C_MODE_EEPROM, words.data(), std::uint32_t(row.n)), PLX_STATUS_OK);
        // The buffer read returns a status and not a word count, so the length has to be taken
        // from the frame's header.
        EXPECT_EQ(frame::FrameLength(words[0]), row.bufferRead) << row.n;
        // The console rounds up by hand: 9n + 11 divides by 4 just when n - 1 does, and then it
        // adds 2, otherwise 3. For n = 1 that is 5 + 2 = 7, for n = 2 it is 7 + 3 = 10. For n = 0
        // the unsigned n - 1 wraps and still picks 3, giving 5.
        EXPECT_EQ(ConsoleReadWords(std::uint32_t(row.n)), std::uint32_t(row.bufferRead)) << row.n;
    }
}

TEST(Conversion, BufferReadLengthAgreesWithTheConsolesCountForEveryByteCountThatFits)
{
    OpenMaster card;
    BufferRef ref{card.m1, 0};
    for (std::uint32_t n = 0; n <= std::uint32_t(frame::kMaxI2cReadBytes); ++n) {
        GuardedFrame out;
        ASSERT_EQ(I2cBufferRead(&ref, DALVO_I2C_MODE_EEPROM, out.words.data(), n), PLX_STATUS_OK);
        const int length = frame::FrameLength(out.words[0]);
        EXPECT_EQ(std::uint32_t(length), ConsoleReadWords(n)) << n;
        // The index is the first word behind this frame, not behind the buffer, so writing even
        // one word too many fails here for the short frames as well.
        EXPECT_EQ(out.words[std::size_t(length)], GuardedFrame::kGuard) << "wrote past the frame at " << n;
    }
}

// The console ORs its byte count into bits 8 to 16 of the second word. An OR cannot clear a bit,
// so anything a conversion left there would corrupt that count.
TEST(Conversion, LengthWordLeavesTheConsolesPatchBitsClear)
{
    const auto bytes = Bytes(50);
    for (int n : {0, 1, 2, 16, 50}) {
        std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
        // Starts from all ones, so a length word that was only partly written would show.
        words.fill(0xFFFFFFFF);
        I2ctoDalvo(bytes.data(), words.data(), n);
        EXPECT_EQ(words[1] & 0x1FF00u, 0u) << n;
        TditoDalvo(bytes.data(), words.data(), n);
        EXPECT_EQ(words[1] & 0x1FF00u, 0u) << n;
        TmstoDalvo(bytes.data(), words.data(), n);
        EXPECT_EQ(words[1] & 0x1FF00u, 0u) << n;
    }
}

// The worked examples of docs/frames.md.
TEST(Conversion, WordsOfTheDocumentedExamples)
{
    std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
    const std::uint8_t address[] = {0xA0};
    ASSERT_EQ(I2ctoDalvo(address, words.data(), 1), 5);
    // Cells lie lowest byte first: 80 is START, 41 40 41 and five times 40 are the bits 10100000
    // of A0 from the top, 4D is the acknowledge slot, C0 is STOP and 00 pads the word.
    EXPECT_EQ(std::vector(words.begin(), words.begin() + 5),
              (std::vector<std::uint32_t>{0xDA010003, 0x00000001, 0x41404180, 0x40404040, 0x00C04D40}));

    ASSERT_EQ(I2ctoDalvo(nullptr, words.data(), 0), 3); // an empty list needs no bytes
    EXPECT_EQ(std::vector(words.begin(), words.begin() + 3),
              (std::vector<std::uint32_t>{0xDA010001, 0x00000000, 0x0000C080}));

    const std::uint8_t jtag[] = {0x2F};
    ASSERT_EQ(TmstoDalvo(jtag, words.data(), 1), 4);
    // JTAG bytes go lowest bit first, so 2F gives 1 1 1 1 0 1 0 0. In a TMS frame a one is cell 43
    // and a zero 41; in the TDI frame below they are 45 and 44.
    EXPECT_EQ(std::vector(words.begin(), words.begin() + 4),
              (std::vector<std::uint32_t>{0xDA040002, 0x00000001, 0x43434343, 0x41414341}));
    ASSERT_EQ(TditoDalvo(jtag, words.data(), 1), 4);
    EXPECT_EQ(std::vector(words.begin(), words.begin() + 4),
              (std::vector<std::uint32_t>{0xDA030002, 0x00000001, 0x45454545, 0x44444544}));
}

TEST(Conversion, SameBytesGiveTheSameWords)
{
    const auto bytes = Bytes(16);
    std::array<std::uint32_t, DALVO_FRAME_WORDS> first{}, second{};
    // The two buffers start with different contents, so a word that the conversion left unset, or
    // merged with what was there, would differ.
    second.fill(0x77777777);
    const int n = I2ctoDalvo(bytes.data(), first.data(), 16);
    ASSERT_EQ(I2ctoDalvo(bytes.data(), second.data(), 16), n);
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + n, second.begin()));
}

// One check at the end covers all the calls, since none of them may touch the buffer. A null byte
// list is refused only with a count above zero, but a null output is refused even for an empty
// list.
TEST(Conversion, RefusedArgumentsWriteNothingAndGiveZero)
{
    const auto bytes = Bytes(4);
    std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
    words.fill(0x12345678);
    EXPECT_EQ(I2ctoDalvo(nullptr, words.data(), 4), 0);
    EXPECT_EQ(I2ctoDalvo(nullptr, nullptr, 0), 0);
    EXPECT_EQ(I2ctoDalvo(bytes.data(), nullptr, 4), 0);
    EXPECT_EQ(I2ctoDalvo(bytes.data(), words.data(), -1), 0);
    EXPECT_EQ(TditoDalvo(nullptr, words.data(), 1), 0);
    EXPECT_EQ(TmstoDalvo(bytes.data(), words.data(), -5), 0);
    EXPECT_TRUE(std::all_of(words.begin(), words.end(), [](std::uint32_t w) { return w == 0x12345678; }));
}

// The largest I2C list is 112 bytes, 2 + ceil(1010 / 4) = 255 words; 113 bytes would need 257.
// JTAG takes 127 bytes in exactly 256 words, so 128 is the first count that must be cut there.
TEST(Conversion, LongListsAreCutToAWholeFrameThatFits)
{
    const auto bytes = Bytes(1000);
    struct Case {
        int32_t (*convert)(const uint8_t *, uint32_t *, int32_t);
        int maxWords;
    } cases[] = {{&I2ctoDalvo, 255}, {&TditoDalvo, 256}, {&TmstoDalvo, 256}};
    for (const Case &c : cases) {
        for (int n : {128, 129, 1000}) {
            GuardedFrame out;
            const int written = c.convert(bytes.data(), out.words.data(), n);
            EXPECT_EQ(written, c.maxWords) << n;
            EXPECT_TRUE(out.GuardsIntact()) << n;
            frame::Decoded decoded;
            // An empty message means the decoder accepts the frame: the cut falls between bytes
            // and the frame is still properly ended, not chopped at the buffer's edge.
            EXPECT_EQ(frame::Decode(std::span(out.words.data(), std::size_t(written)), decoded), "") << n;
        }
    }
    OpenMaster card;
    BufferRef ref{card.m1, 0};
    // 112 is the first count that does not fit, needing 257 words. For 0xFFFFFFFF the sum 9n + 11
    // wraps to 2 in 32 bits, so a length worked out before n is limited would look tiny.
    for (std::uint32_t n : {112u, 1000u, 0xFFFFFFFFu}) {
        GuardedFrame out;
        // Unlike the conversions, which shorten a list without saying so, the buffer read reports
        // the bad count, yet it still writes a frame for the most bytes that fit.
        EXPECT_EQ(I2cBufferRead(&ref, DALVO_I2C_MODE_EEPROM, out.words.data(), n), PLX_STATUS_INVALID_ARG) << n;
        EXPECT_EQ(frame::FrameLength(out.words[0]), 255) << n;
        EXPECT_EQ(out.words[1] & frame::kCountMask, 112u) << n; // address slot and 111 bytes
        EXPECT_EQ(out.words[255], GuardedFrame::kGuard);
        EXPECT_TRUE(out.GuardsIntact()) << n;
    }
}

// The bytes a decoded I2C frame carries in its slots.
std::vector<std::uint8_t> SlotBytes(const frame::Decoded &decoded)
{
    std::vector<std::uint8_t> bytes;
    for (int slot = 0; slot < decoded.count; ++slot) {
        std::uint8_t byte = 0;
        // Cell 0 is START and each slot takes nine cells, eight bits from the top and the
        // acknowledge, so slot 2 begins at cell 19. The masked cell can be ORed straight in
        // because kData is the lowest bit.
        for (int bit = 0; bit < 8; ++bit)
            byte = std::uint8_t(byte << 1 | (decoded.cells[std::size_t(1 + 9 * slot + bit)] & frame::kData));
        bytes.push_back(byte);
    }
    return bytes;
}

// Collects one line of a JTAG frame, chosen by the mask, with one cell per bit and the lowest bit
// first: cell 13 is bit 5 of byte 1. The frame must not have more than 8 * count cells, or the
// index would leave the vector.
std::vector<std::uint8_t> JtagBytes(const frame::Decoded &decoded, std::uint8_t line)
{
    std::vector<std::uint8_t> bytes(std::size_t(decoded.count), 0);
    for (int i = 0; i < decoded.cellCount; ++i)
        if ((decoded.cells[std::size_t(i)] & line) != 0)
            bytes[std::size_t(i / 8)] |= std::uint8_t(1u << (i % 8));
    return bytes;
}

TEST(Conversion, DecodingGivesBackExactlyTheBytesEncoded)
{
    for (int n = 0; n <= frame::kMaxJtagBytes; ++n) {
        const auto bytes = Bytes(n);
        std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
        frame::Decoded decoded;
        // I2C frames hold fewer bytes than JTAG frames, so the longer lists go through the JTAG
        // conversions alone.
        if (n <= frame::kMaxI2cWriteBytes) {
            const int length = I2ctoDalvo(bytes.data(), words.data(), n);
            ASSERT_EQ(frame::Decode(std::span(words.data(), std::size_t(length)), decoded), "") << n;
            EXPECT_EQ(decoded.kind, frame::Kind::I2cWrite);
            EXPECT_EQ(SlotBytes(decoded), bytes) << n;
        }
        int length = TditoDalvo(bytes.data(), words.data(), n);
        ASSERT_EQ(frame::Decode(std::span(words.data(), std::size_t(length)), decoded), "") << n;
        EXPECT_EQ(decoded.kind, frame::Kind::JtagTdi);
        EXPECT_EQ(JtagBytes(decoded, frame::kData), bytes) << n;
        // TMS has to stay low through a TDI frame, which keeps the TAP in its shift state while
        // the data goes through.
        EXPECT_EQ(JtagBytes(decoded, frame::kTms), std::vector<std::uint8_t>(std::size_t(n), 0)) << n;
        length = TmstoDalvo(bytes.data(), words.data(), n);
        ASSERT_EQ(frame::Decode(std::span(words.data(), std::size_t(length)), decoded), "") << n;
        EXPECT_EQ(decoded.kind, frame::Kind::JtagTms);
        EXPECT_EQ(JtagBytes(decoded, frame::kTms), bytes) << n;
    }
}

} // namespace
