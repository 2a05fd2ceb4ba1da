// FrameDecoderTest.cpp: the decoder on the worked examples of docs/frames.md,
// on malformed frames (what they are and where they stop), on read-back and
// status words, and round trips: every frame the library's conversions and
// its buffer read build decodes back to what built it.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "decode/FrameDecoder.h"
#include "devices/Dalvo.h"
#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"

namespace {

using decode::FrameKind;
using Words = std::vector<std::uint32_t>;

std::string OneLine(const Words &words)
{
    const auto lines = decode::DescribeFrameWords(words);
    std::string text;
    for (const auto &line : lines)
        text += (text.empty() ? "" : " | ") + line;
    return text;
}

TEST(FrameDecoder, WorkedExamplesReadAsTheirBusEvents)
{
    const struct {
        const char *what;
        Words words;
        const char *text;
    } rows[] = {
        {"address byte alone", {0xDA010003, 0x00000001, 0x41404180, 0x40404040, 0x00C04D40},
         "words 0-4: I2C write, 1 byte: S A0 W ack? P"},
        {"empty I2C list", {0xDA010001, 0x00000000, 0x0000C080}, "words 0-2: I2C write, 0 bytes: S P"},
        {"write 12 34 at 0, patched",
         {0xDA01000A, 0x00000304, 0x41404180, 0x40404040, 0x40404D40, 0x40404040, 0x404D4040, 0x40414040,
          0x4D404140, 0x41414040, 0x40404140, 0x0000C04D},
         "words 0-11: I2C write, 4 bytes: S A0 W ack? 00 ack? 12 ack? 34 ack? P; length patch 0x300"},
        {"read 2 bytes",
         {0xDA020008, 0x00000003, 0x41404180, 0x40404040, 0x4D4D4D41, 0x4D4D4D4D, 0x4D404D4D, 0x4D4D4D4D,
          0x414D4D4D, 0x000000C0},
         "words 0-9: I2C read, reads 2 bytes: S A1 R ack? rd ACK rd NACK P"},
        {"TMS 2F", {0xDA040002, 0x00000001, 0x43434343, 0x41414341},
         "words 0-3: JTAG TMS, 1 byte: TMS 2F=11110100, TDI 1"},
        {"TDI 00 00 00 00",
         {0xDA030008, 0x00010404, 0x44444444, 0x44444444, 0x44444444, 0x44444444, 0x44444444, 0x44444444,
          0x44444444, 0x44444444},
         "words 0-9: JTAG TDI, 4 bytes: TDI 00 00 00 00, TMS 0, TDO?; length patch 0x10400"},
        {"frame then the zero words of the buffer", {0xDA010001, 0x00000000, 0x0000C080, 0, 0},
         "words 0-2: I2C write, 0 bytes: S P | words 3-4: idle (zero)"},
        {"buffer frame", {0xDA010003, 0x00000001, 0x40404180, 0x40404040, 0x00C04D40},
         "words 0-4: I2C write, 1 byte: S 80:buffer ack? P; sends A0 and the I2C buffer's bytes"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(OneLine(row.words), row.text) << row.what;
}

TEST(FrameDecoder, MalformedFramesSayWhatTheyAreAndWhereTheyStop)
{
    const struct {
        const char *what;
        Words words;
        std::size_t stopWord;
        int stopCell;
        const char *error;
    } rows[] = {
        {"cut short", {0xDA01000A, 0x00000004, 0x41404180, 0x40404040}, 4, -1,
         "the frame ends before its payload: 12 words announced, 4 given"},
        {"no START", {0xDA010003, 0x00000001, 0x41404140, 0x40404040, 0x00C04D40}, 2, 0,
         "the I2C frame does not begin with START"},
        {"TMS in an I2C cell", {0xDA010003, 0x00000001, 0x41424180, 0x40404040, 0x00C04D40}, 2, 2,
         "42 is no I2C bit"},
        {"STOP inside a slot", {0xDA010002, 0x00000001, 0x41C04180}, 2, 2, "STOP inside a byte slot (1 of 9 cells)"},
        {"count disagrees", {0xDA010003, 0x00000002, 0x41404180, 0x40404040, 0x00C04D40}, 1, -1,
         "the length word gives 2 bytes, the cells 1"},
        {"cell after padding", {0xDA040002, 0x00000001, 0x43434343, 0x41004341}, 3, 3, "cell 41 after the padding"},
        {"padding word", {0xDA030003, 0x00000001, 0x44444444, 0x44444444, 0x00000000}, 4, -1,
         "a payload word of padding only"},
        {"unknown cell", {0xDA030002, 0x00000001, 0x44444481, 0x44444444}, 2, 0, "81 is no cell"},
        {"release in JTAG", {0xDA030002, 0x00000001, 0x4C444444, 0x44444444}, 2, 3, "4C is no JTAG bit"},
        {"JTAG byte cut", {0xDA030002, 0x00000001, 0x44444444, 0x00444444}, 3, -1,
         "the JTAG frame ends inside a byte (7 of 8 clocks)"},
    };
    for (const auto &row : rows) {
        const auto items = decode::DecodeFrameWords(row.words);
        ASSERT_FALSE(items.empty()) << row.what;
        ASSERT_EQ(items[0].type, decode::Item::Type::Frame) << row.what;
        const decode::Frame &frame = items[0].frame;
        EXPECT_EQ(frame.error, row.error) << row.what;
        EXPECT_EQ(frame.errorWord, row.stopWord) << row.what;
        EXPECT_EQ(frame.errorCell, row.stopCell) << row.what;
        // The master drops the header alone and looks at the next word.
        EXPECT_EQ(items[0].count, 1u) << row.what;
    }
}

TEST(FrameDecoder, AMalformedFrameKeepsWhatDecodedBeforeItStops)
{
    const Words words{0xDA01000A, 0x00000004, 0x41404180, 0x40404040, 0x40404D40, 0x40404040, 0x404D4040};
    EXPECT_EQ(OneLine(words),
              "words 0-11: I2C write, 4 bytes, malformed: S A0 W ack? 00 ack? -- stops at word 7: the frame ends "
              "before its payload: 12 words announced, 7 given; the master drops word 0 (BUS_ERROR) | "
              "words 1-6: no frame header, skipped (BUS_ERROR)");
}

TEST(FrameDecoder, WordsThatStartNoFrameAreSkippedAsTheMasterSkipsThem)
{
    const struct {
        Words words;
        const char *text;
    } rows[] = {
        {{}, "no words"},
        {{0x12345678, 0xDB010001}, "words 0-1: no frame header, skipped (BUS_ERROR)"},
        {{0xDA070000}, "word 0: no frame header, skipped (BUS_ERROR)"}, // unknown kind
        {{0xDA0100FF}, "word 0: no frame header, skipped (BUS_ERROR)"}, // payload above 254
        {{0xDA040000, 0x00010100}, "words 0-1: JTAG TMS, 0 bytes: no clock; length patch 0x10100"},
        {{0, 0xDA040000, 0x00000000, 0x7}, "word 0: idle (zero) | words 1-2: JTAG TMS, 0 bytes: no clock | "
                                           "word 3: no frame header, skipped (BUS_ERROR)"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(OneLine(row.words), row.text);
}

TEST(FrameDecoder, ReadBackWordsAsTheBusReturnedThem)
{
    Words words{0x1C0000A0, 0x1C000000, 0x1C0000A1, 0x1C000012, 0x1C000134, 0x7D0000FF, 0xDA010003};
    words.resize(32, 0xFFFFFFFF);
    const std::vector<std::string> expected{
        "1C0000A0 A0 ACK", "1C000000 00 ACK", "1C0000A1 A1 ACK",           "1C000012 12 ACK",
        "1C000134 34 NACK", "7D0000FF TDO FF", "DA010003 not a read-back word (loopback?)",
        "FFFFFFFF x 25 empty"};
    EXPECT_EQ(decode::DescribeReadBack(words), expected);
    EXPECT_EQ(decode::DescribeReadBack(Words{0xFFFFFFFF}), std::vector<std::string>{"FFFFFFFF empty"});
    // Bits 9-15 set are no I2C read-back.
    EXPECT_EQ(decode::DecodeReadBack(0x1C0002A0).type, decode::ReadBack::Type::Other);
}

TEST(FrameDecoder, StatusFlagsAndLevels)
{
    const struct {
        std::uint32_t word;
        const char *text;
    } rows[] = {
        {0x0, "00: no flag, receiver 0 words, emitter 0 words"},
        {0x401, "401: ACK, receiver 4 words, emitter 0 words"},
        {0x202, "202: NACK, receiver 2 words, emitter 0 words"},
        {0x2000001C, "2000001C: BUS_ERROR RX_OVERFLOW TX_OVERFLOW, receiver 0 words, emitter 512 words"},
        {0x800C0, "800C0: no flag, receiver 0 words, emitter 0 words, other bits 0x800C0"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(decode::DescribeStatus(row.word), row.text);
}

TEST(FrameDecoder, ConsoleLengthPatches)
{
    EXPECT_EQ(decode::ConsoleLengthPatch(FrameKind::I2cWrite, 0), std::nullopt);
    EXPECT_EQ(decode::ConsoleLengthPatch(FrameKind::I2cWrite, 4), 3u);
    EXPECT_EQ(decode::ConsoleLengthPatch(FrameKind::JtagTdi, 4), 0x104u);
    EXPECT_EQ(decode::ConsoleLengthPatch(FrameKind::JtagTms, 0), 0x100u);
    EXPECT_EQ(decode::ConsoleLengthPatch(FrameKind::I2cRead, 4), std::nullopt);
}

// Round trips through the device library: random byte lists of every length
// the conversions take, each frame decoded back to the bytes that built it.
class RoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(bench::Configure(""), "");
        DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
        ASSERT_EQ(PlxPciDeviceOpen(&location, &handle_), PLX_STATUS_OK);
        ASSERT_EQ(VizuvaduridInit(&master_, 1, handle_), PLX_STATUS_OK);
    }

    static decode::Frame OnlyFrame(const std::array<std::uint32_t, DALVO_FRAME_WORDS> &words, int count)
    {
        const auto items = decode::DecodeFrameWords(std::span(words.data(), std::size_t(count)));
        EXPECT_EQ(items.size(), 1u);
        EXPECT_EQ(items.at(0).type, decode::Item::Type::Frame);
        EXPECT_EQ(items.at(0).count, std::size_t(count));
        return items.at(0).frame;
    }

    PlxDeviceHandle handle_ = nullptr;
    MasterDescriptor master_{};
};

TEST_F(RoundTrip, ConversionsDecodeBackToTheirBytes)
{
    using Conversion = std::int32_t (*)(const std::uint8_t *, std::uint32_t *, std::int32_t);
    const struct {
        Conversion convert;
        FrameKind kind;
        int maxBytes;
    } conversions[] = {
        {&I2ctoDalvo, FrameKind::I2cWrite, 112},
        {&TditoDalvo, FrameKind::JtagTdi, 127},
        {&TmstoDalvo, FrameKind::JtagTms, 127},
    };
    std::mt19937 random(20261222);
    for (int round = 0; round < 400; ++round) {
        for (const auto &c : conversions) {
            const int n = round < 130 ? round % (c.maxBytes + 1) : int(random() % (c.maxBytes + 1));
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
            for (auto &b : bytes)
                b = std::uint8_t(random());
            std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
            const int written = c.convert(bytes.data(), words.data(), n);
            ASSERT_GT(written, 0);
            // The console's length patch changes nothing the master does.
            if (const auto patch = decode::ConsoleLengthPatch(c.kind, n))
                words[1] |= *patch << 8;
            const decode::Frame frame = OnlyFrame(words, written);
            ASSERT_TRUE(frame.Ok()) << frame.error << " n = " << n;
            EXPECT_EQ(frame.kind, c.kind);
            EXPECT_EQ(frame.count, n);
            EXPECT_EQ(frame.Bytes(), bytes) << decode::KindName(c.kind) << " n = " << n;
            EXPECT_EQ(frame.lengthPatch, decode::ConsoleLengthPatch(c.kind, n).value_or(0));
        }
    }
}

TEST_F(RoundTrip, BufferReadDecodesBackToItsCount)
{
    for (std::uint32_t n = 0; n <= 111; ++n) {
        std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
        BufferRef ref{&master_, 0};
        ASSERT_EQ(I2cBufferRead(&ref, DALVO_I2C_MODE_EEPROM, words.data(), n), PLX_STATUS_OK);
        const int length = int(2 + (9 * n + 11 + 3) / 4);
        const decode::Frame frame = OnlyFrame(words, length);
        ASSERT_TRUE(frame.Ok()) << frame.error << " n = " << n;
        EXPECT_EQ(frame.kind, FrameKind::I2cRead);
        EXPECT_EQ(frame.Bytes(), std::vector<std::uint8_t>{0xA1});
        EXPECT_EQ(frame.ReadCount(), int(n));
        ASSERT_EQ(frame.slots.size(), n + 1);
        for (std::uint32_t i = 1; i <= n; ++i)
            EXPECT_EQ(frame.slots[i].ack,
                      i == n ? decode::I2cSlot::Ack::MasterNack : decode::I2cSlot::Ack::MasterAck);
    }
}

} // namespace

namespace {

// docs/frames.md's worked examples of cell frames.
const Words kRepeatedStartRead{0xDA05000C, 0x00600005, 0x41404180, 0x40404040, 0x40405D40,
                               0x40404040, 0x805D4040, 0x40414041, 0x41404040, 0x4D4D4D5D,
                               0x4D4D4D4D, 0x4D4D405D, 0x4D4D4D4D, 0xC0415D4D};
const Words kIdcodeScan{0xDA06000B, 0x00540003, 0x43434343, 0x41434143, 0x45454541, 0x45454545, 0x45454545,
                        0x45454545, 0x45454545, 0x45454545, 0x45454545, 0x45454545, 0x00006747};

} // namespace

TEST(FrameDecoder, CellFramesReadAsTheirEventsOrSayWhereTheyStop)
{
    EXPECT_EQ(OneLine(kRepeatedStartRead),
              "words 0-13: I2C cells, 48 cells, 5 replies: S A0 W ack? 00 ack? Sr A1 R ack? rd ACK rd NACK P");
    EXPECT_EQ(OneLine(kIdcodeScan),
              "words 0-12: JTAG cells, 42 cells, 3 replies: TMS 11111010 00000000 00000000 00000000 00000000 1-, "
              "TDI 11111111 11111111 11111111 11111111 11111111 1-, TDO? 00000000 01111111 11111111 11111111 "
              "11111111 11");
    // The builder's acknowledges marked stop on NACK (7D) read as the same slots.
    EXPECT_EQ(OneLine({0xDA050003, 0x00160001, 0x41404180, 0x40404040, 0x00C07D40}),
              "words 0-4: I2C cells, 11 cells, 1 reply: S A0 W ack? P");
    // A transfer cut across frames: the bits with no whole slot show as cells.
    EXPECT_EQ(OneLine({0xDA050001, 0x00080000, 0x41404180}), "words 0-2: I2C cells, 4 cells, 0 replies: S [41 40 41]");
    const struct {
        const char *what;
        Words words;
        const char *error;
    } rows[] = {
        {"E without S", {0xDA050001, 0x00040000, 0x00005180}, "51: E without S"},
        {"K without S", {0xDA050001, 0x00040000, 0x00006180}, "61: K without S"},
        {"TMS on I2C", {0xDA050001, 0x00040000, 0x00004280}, "42 is no I2C bit"},
        {"START on JTAG", {0xDA060001, 0x00040000, 0x00008041}, "80: START and STOP belong to I2C"},
        {"release on JTAG", {0xDA060001, 0x00040000, 0x0000484C}, "4C is no JTAG bit"},
        {"cells disagree", {0xDA050001, 0x00060000, 0x0000C080}, "the length word gives 3 cells, the frame 2"},
        {"replies disagree", {0xDA060001, 0x00040000, 0x00004545}, "the length word gives 0 replies, the samples 1"},
        {"bits 27-31", {0xDA060001, 0x08040001, 0x00004545}, "the length word has bits 27-31 set"},
    };
    for (const auto &row : rows) {
        const auto items = decode::DecodeFrameWords(row.words);
        ASSERT_EQ(items.at(0).type, decode::Item::Type::Frame) << row.what;
        EXPECT_EQ(items[0].frame.error, row.error) << row.what;
    }
    const std::vector<std::string> replies{"1E010000 SDA 1 sample 0", "1E080012 SDA 8 samples 12",
                                           "7E10ABCD TDO 16 samples ABCD", "7E050011 TDO 5 samples 11",
                                           "1E020004 not a read-back word (loopback?)",
                                           "1E2800FF SDA 8 samples FF (passed over: the transfer had ended at a NACK)",
                                           "7E210001 not a read-back word (loopback?)"};
    EXPECT_EQ(decode::DescribeReadBack(
                  Words{0x1E010000, 0x1E080012, 0x7E10ABCD, 0x7E050011, 0x1E020004, 0x1E2800FF, 0x7E210001}),
              replies);
    EXPECT_EQ(decode::DescribeStatus(0x421), "421: ACK BUSY, receiver 4 words, emitter 0 words");
}
