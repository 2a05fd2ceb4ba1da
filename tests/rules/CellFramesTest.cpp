// CellFramesTest.cpp: the cell frame builder: docs/frames.md's worked
// examples word for word, cuts at 256 words and 255 replies that never split
// a call, the cells each bus refuses, and the replies read back in bus order.
#include <gtest/gtest.h>

#include "rules/CellFrames.h"

namespace {

using frame::CellFrames;
using frame::CellKind;
using Words = std::vector<std::uint32_t>;

TEST(CellFrames, WorkedExamplesWordForWord)
{
    CellFrames i2c(CellKind::I2c);
    i2c.I2cStart();
    i2c.I2cWriteByte(0xA0);
    i2c.I2cWriteByte(0x00);
    i2c.I2cStart();
    i2c.I2cWriteByte(0xA1);
    i2c.I2cReadByte(true);
    i2c.I2cReadByte(false);
    i2c.I2cStop();
    EXPECT_EQ(i2c.Take(), (std::vector<Words>{{0xDA05000C, 0x00600005, 0x41404180, 0x40404040, 0x40407D40, 0x40404040,
                                               0x807D4040, 0x40414041, 0x41404040, 0x4D4D4D7D, 0x4D4D4D4D, 0x4D4D405D,
                                               0x4D4D4D4D, 0xC0415D4D}}));
    EXPECT_EQ(i2c.ReplySamples(), (std::vector<int>{1, 1, 1, 8, 8}));

    CellFrames jtag(CellKind::Jtag);
    for (bool tms : {true, true, true, true, true, false, true, false, false})
        jtag.JtagClock(tms, true, false);
    for (int i = 0; i < 32; ++i)
        jtag.JtagClock(i == 31, true, true);
    jtag.JtagSampleTdo(true, true);
    EXPECT_EQ(jtag.Take(), (std::vector<Words>{{0xDA06000B, 0x00540003, 0x43434343, 0x41434143, 0x45454541, 0x45454545,
                                                0x45454545, 0x45454545, 0x45454545, 0x45454545, 0x45454545, 0x45454545,
                                                0x00006747}}));
    EXPECT_EQ(jtag.ReplySamples(), (std::vector<int>{16, 16, 1}));
}

TEST(CellFrames, CutsAt256WordsAnd255RepliesNeverInsideACall)
{
    CellFrames cells(CellKind::I2c);
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(cells.I2cWriteByte(std::uint8_t(i))); // 9 cells, one reply each
    const auto frames = cells.Take();
    ASSERT_EQ(frames.size(), 2u);
    // 112 slots fill 1008 cells (252 payload words); a 113th would not fit.
    EXPECT_EQ(frames[0].size(), 254u);
    // 112 slots of 9 cells are 1008 cells. The other 88 bytes go into the second frame whole, 88 x
    // 9 = 792 cells.
    EXPECT_EQ(frames[0][1], 112u | 1008u << 17);
    EXPECT_EQ(frames[1][1], 88u | 792u << 17);

    CellFrames many(CellKind::Jtag);
    for (int i = 0; i < 300; ++i)
        many.JtagClock(false, true, true, true); // a reply per clock
    const auto cut = many.Take();
    ASSERT_EQ(cut.size(), 2u);
    // The reply count has 8 bits, so 255 is its limit. It is reached long before the word limit
    // here: 255 cells need just 64 payload words.
    EXPECT_EQ(cut[0][1] & 0xFF, 255u);
    EXPECT_EQ(cut[1][1] & 0xFF, 45u);

    // 64 cells need 16 payload words, so a limit of 10 words a frame, header and length word
    // included, forces a cut.
    CellFrames small(CellKind::Jtag, 10);
    for (int i = 0; i < 64; ++i)
        small.JtagClock(false, false, false);
    for (const Words &words : small.Take())
        EXPECT_LE(words.size(), 10u);
    // One cell more than the 254 x 4 = 1016 a frame can hold. Since one call is not split across
    // frames, it has to be refused.
    const std::vector<std::uint8_t> tooMany(1017, 0x41);
    EXPECT_FALSE(CellFrames(CellKind::Jtag).Append(tooMany));
}

TEST(CellFrames, EachBusRefusesTheCellsItDoesNotTake)
{
    CellFrames i2c(CellKind::I2c);
    CellFrames jtag(CellKind::Jtag);
    // 0x00 is padding and fits neither bus. 0x51 has bit 4 without bit 2 and is refused by both,
    // while 0x55 has the two together and is taken by both.
    const struct {
        std::uint8_t cell;
        bool i2cTakes;
        bool jtagTakes;
    } rows[] = {
        {0x80, true, false}, {0xC0, true, false}, {0x00, false, false}, {0x81, false, false},
        {0x42, false, true}, {0x60, false, true}, {0x48, true, false},  {0x51, false, false},
        {0x55, true, true},  {0x5D, true, false}, {0x77, false, true},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(i2c.CellFault(row.cell).empty(), row.i2cTakes) << int(row.cell);
        EXPECT_EQ(jtag.CellFault(row.cell).empty(), row.jtagTakes) << int(row.cell);
        // Append must agree with CellFault, so a caller may rely on either one.
        EXPECT_EQ(i2c.Append(row.cell), row.i2cTakes);
    }
}

TEST(CellFrames, RepliesReadBackInBusOrder)
{
    std::vector<bool> samples;
    // A reply has its sample count in bits 16 to 23 and the levels below. I2C levels come highest
    // bit first: 8 samples of 0x12 read 00010010, and the second word adds a 1.
    EXPECT_EQ(CellFrames::Samples(CellKind::I2c, Words{0x1E080012, 0x1E010001}, samples), "");
    EXPECT_EQ(samples, (std::vector<bool>{0, 0, 0, 1, 0, 0, 1, 0, 1}));
    samples.clear();
    // JTAG levels come lowest bit first: 3 samples of 6 (binary 110) read 0, 1, 1.
    EXPECT_EQ(CellFrames::Samples(CellKind::Jtag, Words{0x7E030006}, samples), "");
    EXPECT_EQ(samples, (std::vector<bool>{0, 1, 1}));
    // The refused words are an I2C reply on a JTAG builder, a level bit beyond the count, a count
    // of 0, and a count of 17 where 16 is the most.
    EXPECT_NE(CellFrames::Samples(CellKind::Jtag, Words{0x1E080012}, samples), "");
    EXPECT_NE(CellFrames::Samples(CellKind::I2c, Words{0x1E020004}, samples), "") << "a level above the count";
    EXPECT_NE(CellFrames::Samples(CellKind::I2c, Words{0x1E000000}, samples), "");
    EXPECT_NE(CellFrames::Samples(CellKind::I2c, Words{0x1E110000}, samples), "");
}

} // namespace
