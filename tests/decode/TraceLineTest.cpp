// TraceLineTest.cpp: trace lines read back into their parts, and the
// decode of the calls that carry bus words.
#include <gtest/gtest.h>

#include "decode/TraceLine.h"

namespace {

TEST(TraceLine, PartsOfTheLinesOfTheTraceDocument)
{
    const auto open = ParseTraceLine("1020 PlxPciDeviceOpen({0x9030, 0x10B5, 0x0, 0xA, \"\"}, card@00:0A) = 0x200 OK");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->function, "PlxPciDeviceOpen");
    EXPECT_EQ(open->args, (std::vector<std::string>{"{0x9030, 0x10B5, 0x0, 0xA, \"\"}", "card@00:0A"}));
    EXPECT_EQ(open->result, "0x200 OK");

    const auto convert = ParseTraceLine("I2ctoDalvo([A0 00], [DA010005 00000002], 0x2) = 0x7");
    ASSERT_TRUE(convert);
    EXPECT_EQ(convert->args, (std::vector<std::string>{"[A0 00]", "[DA010005 00000002]", "0x2"}));
    EXPECT_EQ(convert->result, "0x7");

    const auto quoted = ParseTraceLine("F({1, \"a, (b)\"}) = 0x0");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->args, std::vector<std::string>{"{1, \"a, (b)\"}"});
    ASSERT_TRUE(ParseTraceLine("F() = 0x200 OK"));
    EXPECT_TRUE(ParseTraceLine("F() = 0x200 OK")->args.empty());

    for (const char *line : {"", "no call here", "12 W32 bar2+0x0000 = 0x1C0001A0", "F(0x1", "F(0x1) 0x200"})
        EXPECT_FALSE(ParseTraceLine(line)) << line;
}

TEST(TraceLine, WordArrays)
{
    EXPECT_EQ(TraceWords("[0000ABCD 00000012]"), (std::vector<std::uint32_t>{0xABCD, 0x12}));
    EXPECT_EQ(TraceWords("[]"), std::vector<std::uint32_t>{});
    for (const char *arg : {"null", "[not read]", "0x12", "[123456789]", "[12 zz]"})
        EXPECT_FALSE(TraceWords(arg)) << arg;
}

TEST(TraceLine, CallsThatCarryBusWordsAreDecoded)
{
    const struct {
        const char *line;
        std::vector<std::string> decode;
    } rows[] = {
        {"VizuvaduridEmitterFIFOWrite(card@00:0A/m1, [DA010001 00000000 0000C080], 0x3) = 0x200 OK",
         {"words 0-2: I2C write, 0 bytes: S P"}},
        {"VizuvaduridReceiverFIFORead(card@00:0A/m1, [1C0000A0 FFFFFFFF FFFFFFFF], 0x3) = 0x200 OK",
         {"1C0000A0 A0 ACK", "FFFFFFFF x 2 empty"}},
        {"VizuvaduridStatusRead(card@00:0A/m1, 0x401) = 0x200 OK", {"401: ACK, receiver 4 words, emitter 0 words"}},
        {"TmstoDalvo([2F], [DA040002 00000001 43434343 41414341], 0x1) = 0x4",
         {"words 0-3: JTAG TMS, 1 byte: TMS 2F=11110100, TDI 1"}},
        {"I2cBufferRead({card@00:0A/m1, 0x0}, 0x40, [DA020003 00000001 41404180 40404040 4D4D4D41], 0x0) = 0x200 OK",
         {"words 0-4: I2C read, reads 0 bytes, malformed: S A1 R ack? -- stops at word 4: the I2C frame ends "
          "inside a byte slot; the master drops word 0 (BUS_ERROR)",
          "words 1-4: no frame header, skipped (BUS_ERROR)"}},
        {"VizuvaduridCtrlWrite(card@00:0A/m1, 0x1) = 0x200 OK", {}},
        {"VizuvaduridStatusRead(null, null) = 0x201 NULL_PARAM", {}},
        {"VizuvaduridReceiverFIFORead(card@00:0A/m1, [not written], 0x21) = 0x206 INVALID_ARG", {}},
    };
    for (const auto &row : rows) {
        const auto call = ParseTraceLine(row.line);
        ASSERT_TRUE(call) << row.line;
        EXPECT_EQ(DecodeTraceCall(*call), row.decode) << row.line;
    }
}

} // namespace
