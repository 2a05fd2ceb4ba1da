// FramesTest.cpp: the frame builds as the console's buttons make them: the
// word counts and length patches of each kind, the buffer calls on master N
// and what they skip, the I2C read's refusal and cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ops/Frames.h"
#include "tests/ops/OpsBench.h"

namespace {

using opstest::OpsBench;

// The caller must pass at most kByteListCapacity bytes, as the copy goes into the list's fixed
// array. Entries past the count stay zero.
ByteList ListOf(std::vector<std::uint8_t> bytes)
{
    ByteList list{};
    std::ranges::copy(bytes, list.bytes);
    list.count = static_cast<std::int32_t>(bytes.size());
    return list;
}

// A frame buffer full of ones, so that a build that does not clear it shows.
std::array<std::uint32_t, DALVO_FRAME_WORDS> Dirty()
{
    std::array<std::uint32_t, DALVO_FRAME_WORDS> frame{};
    frame.fill(0xFFFFFFFF);
    return frame;
}

enum class Kind { I2c, Tdi, Tms };

// One list, the conversion it goes through, and the frame size and length field that must result.
struct ConversionCase {
    Kind kind;
    std::vector<std::uint8_t> bytes;
    // Three bytes over I2C give 2 + ceil(29 / 4) = 10 words; three over JTAG give 2 + 6 = 8.
    int words;               // 2 + ceil((9n + 2) / 4) for I2C, 2 + 2n for JTAG
    // I2C stores the length less one from bit 8, so 3 bytes give 2 << 8 = 0x200. JTAG stores the
    // length itself and sets bit 16 as well, so 3 bytes give 0x10000 + 0x300 = 0x10300.
    std::uint32_t lengthBits; // what the patch ORs into word 1
};

class Conversions : public OpsBench, public testing::WithParamInterface<ConversionCase> {};

TEST_P(Conversions, GiveTheKindsWordCountAndPatchWordOne)
{
    const ConversionCase &c = GetParam();
    Start();
    const ByteList list = ListOf(c.bytes);
    std::array<std::uint32_t, DALVO_FRAME_WORDS> frame = Dirty();
    const ops::BuiltFrame built = c.kind == Kind::I2c   ? ops::BuildI2cFrame(frame, list)
                                  : c.kind == Kind::Tdi ? ops::BuildJtagFrame(frame, ops::JtagLine::Tdi, list)
                                                        : ops::BuildJtagFrame(frame, ops::JtagLine::Tms, list);
    EXPECT_EQ(built.words.kept, c.words);
    EXPECT_FALSE(built.words.Cut());
    EXPECT_EQ(built.buffer, ops::BufferCall::None);
    // The mask keeps bits 8 to 16, where the patch lies. Whatever the conversion puts in the other
    // bits of word 1 is not compared.
    EXPECT_EQ(frame[1] & 0x1FF00u, c.lengthBits);
    // The frame began full of ones, so zeros past the last word show that the build cleared it and
    // left no stale words behind.
    EXPECT_TRUE(std::all_of(frame.begin() + c.words, frame.end(), [](std::uint32_t w) { return w == 0; }));
    // The conversion is the one device call.
    EXPECT_EQ(Functions().size(), 1u);
}

// The lists include the edges: a single I2C byte, whose length field is 0, a list filled to its
// capacity, and an empty JTAG list, which still makes a frame of 2 words.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Conversions,
    testing::Values(ConversionCase{Kind::I2c, {0xA0, 0x00, 0x12}, 10, 0x200}, ConversionCase{Kind::I2c, {0xA0}, 5, 0},
                    ConversionCase{Kind::I2c, std::vector<std::uint8_t>(kByteListCapacity, 0x55), 115, 49 << 8},
                    ConversionCase{Kind::Tdi, {0x01, 0x02, 0x03}, 8, 0x10300},
                    ConversionCase{Kind::Tms, {0x1F}, 4, 0x10100}, ConversionCase{Kind::Tms, {}, 2, 0x10000}));

TEST_F(OpsBench, AnI2cBufferFrameWritesTheDataAfterTheFirstByteToMasterN)
{
    Start();
    std::array<std::uint32_t, DALVO_FRAME_WORDS> frame = Dirty();
    // The option starts at 7 so that the 0 expected below can only come from the build, which
    // fills in the master and the option itself.
    BufferRef ref{nullptr, 7};
    const ops::BuiltFrame built =
        ops::BuildI2cBufferFrame(frame, ListOf({0xA0, 0x00, 0x12}), Master(0, 2), ref);

    EXPECT_EQ(built.buffer, ops::BufferCall::Made);
    EXPECT_STREQ(built.bufferCallName, "I2cBufferWrite");
    EXPECT_EQ(built.bufferStatus, PLX_STATUS_OK);
    EXPECT_EQ(ref.option, 0);
    EXPECT_EQ(ref.master, Master(0, 2).master);
    EXPECT_EQ(Lines().at(0), "I2cBufferWrite({card@00:0A/m2, 0x0}, 0x40, [00 12], 0x2) = 0x200 OK");
    const std::vector<std::uint8_t> buffer = bench::InspectMaster(0, 0x0A, 2)->i2cBuffer;
    ASSERT_GE(buffer.size(), 2u);
    EXPECT_EQ(buffer[0], 0x00);
    EXPECT_EQ(buffer[1], 0x12);

    // The frame is the one of the list with the buffer frame's first byte.
    std::array<std::uint32_t, DALVO_FRAME_WORDS> expected{};
    // The caller's first byte does not reach the frame: the build puts DALVO_I2C_BUFFER_FRAME in
    // its place. The plain build of that list must therefore match in every word, the cleared tail
    // included.
    const ops::BuiltFrame plain = ops::BuildI2cFrame(expected, ListOf({DALVO_I2C_BUFFER_FRAME, 0x00, 0x12}));
    EXPECT_EQ(built.words.kept, plain.words.kept);
    EXPECT_EQ(frame, expected);
}

TEST_F(OpsBench, AnI2cBufferFrameSkipsTheWriteWithoutDataOrWithoutAMaster)
{
    Start();
    std::array<std::uint32_t, DALVO_FRAME_WORDS> frame = Dirty();
    BufferRef ref{};
    // A master is given here, so the empty list alone is what skips the write. The frame is still
    // built.
    const ops::BuiltFrame empty = ops::BuildI2cBufferFrame(frame, ListOf({}), Master(0, 1), ref);
    EXPECT_EQ(empty.buffer, ops::BufferCall::SkippedEmpty);
    EXPECT_EQ(empty.words.kept, ops::BuildI2cFrame(frame, ListOf({})).words.kept);

    // Now there is data but no master. This skip has its own value, and BufferFailed() does not
    // count it as a failure.
    const ops::BuiltFrame noCard = ops::BuildI2cBufferFrame(frame, ListOf({0xA0, 0x01}), std::nullopt, ref);
    EXPECT_EQ(noCard.buffer, ops::BufferCall::SkippedNoCard);
    EXPECT_FALSE(noCard.BufferFailed());
    EXPECT_EQ(ref.master, nullptr);
    // The conversions have left calls of their own in the journal, so the buffer write is counted
    // by name instead of expecting an empty journal.
    const std::vector<std::string> calls = Functions();
    EXPECT_EQ(std::ranges::count(calls, "I2cBufferWrite"), 0);
}

TEST_F(OpsBench, AnI2cReadBeyondAFrameIsRefusedButLeavesItsFrameCutTo256Words)
{
    Start();
    struct Case {
        std::uint32_t count;
        PlxStatus status;
        std::int64_t words; // 2 + ceil((9N + 11) / 4)
        int kept;
    };
    // N = 111 gives 2 + ceil(1010 / 4) = 255 words, the last count that fits. N = 112 gives 2 +
    // ceil(1019 / 4) = 257, one more than a frame holds, so no count makes exactly 256.
    for (const Case &c : {Case{3, PLX_STATUS_OK, 12, 12}, Case{111, PLX_STATUS_OK, 255, 255},
                          Case{112, PLX_STATUS_INVALID_ARG, 257, 256}}) {
        std::array<std::uint32_t, DALVO_FRAME_WORDS> frame = Dirty();
        BufferRef ref{};
        const ops::BuiltFrame built = ops::ReadI2cBuffer(frame, Master(0, 3), c.count, ref);
        EXPECT_EQ(built.bufferStatus, c.status) << c.count;
        EXPECT_EQ(built.BufferFailed(), c.status != PLX_STATUS_OK) << c.count;
        // The count keeps the full size even when the frame is cut, while kept stops at what the
        // frame holds. Cut() tells the two apart.
        EXPECT_EQ(built.words.count, c.words) << c.count;
        EXPECT_EQ(built.words.kept, c.kept) << c.count;
        EXPECT_EQ(built.words.Cut(), c.words != c.kept) << c.count;
        // Holds for the refused read too: its status is an error, but the frame has been written.
        EXPECT_NE(frame[0], 0u) << c.count;
    }
    EXPECT_EQ(Lines().at(0).rfind("I2cBufferRead({card@00:0A/m3, 0x0}, 0x40, [", 0), 0u) << Lines().at(0);
}

TEST_F(OpsBench, AJtagBufferFrameWritesTheWholeListToThatLinesBuffer)
{
    Start();
    const ByteList list = ListOf({0x11, 0x22, 0x33});
    // Both lines use the same master, and its buffers are inspected only after the loop, so the
    // TMS write must also leave the TDI buffer as it was.
    for (const ops::JtagLine line : {ops::JtagLine::Tdi, ops::JtagLine::Tms}) {
        std::array<std::uint32_t, DALVO_FRAME_WORDS> frame = Dirty();
        BufferRef ref{};
        const ops::BuiltFrame built = ops::BuildJtagBufferFrame(frame, line, list, Master(0, 4), ref);
        EXPECT_EQ(built.buffer, ops::BufferCall::Made);
        EXPECT_EQ(built.bufferStatus, PLX_STATUS_OK);
        EXPECT_STREQ(built.bufferCallName, line == ops::JtagLine::Tdi ? "JtagBufTDIWrite" : "JtagBufTMSWrite");
        EXPECT_EQ(built.words.kept, 8);
    }
    const bench::MasterState m4 = *bench::InspectMaster(0, 0x0A, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(m4.tdiBuffer.begin(), m4.tdiBuffer.begin() + 3),
              (std::vector<std::uint8_t>{0x11, 0x22, 0x33}));
    EXPECT_EQ(std::vector<std::uint8_t>(m4.tmsBuffer.begin(), m4.tmsBuffer.begin() + 3),
              (std::vector<std::uint8_t>{0x11, 0x22, 0x33}));
    // Unlike the I2C buffer frame, no byte is held back: all three go out, from offset 0.
    EXPECT_EQ(Lines().at(0), "JtagBufTDIWrite({card@00:0A/m4, 0x0}, 0x0, [11 22 33], 0x3) = 0x200 OK");

    std::array<std::uint32_t, DALVO_FRAME_WORDS> frame{};
    BufferRef ref{};
    EXPECT_EQ(ops::BuildJtagBufferFrame(frame, ops::JtagLine::Tdi, list, std::nullopt, ref).buffer,
              ops::BufferCall::SkippedNoCard);
}

} // namespace
