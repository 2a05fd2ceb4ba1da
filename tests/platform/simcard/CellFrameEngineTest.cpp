// CellFrameEngineTest.cpp: the master runs cell frames as docs/frames.md
// says: the worked examples' replies, a transfer carried on over two frames,
// and malformed cell frames dropped whole (BUS_ERROR, nothing on the bus).
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "tests/platform/simcard/CardFixture.h"

namespace {

namespace reg = regs::master;

class CellFrameEngine : public simcardtest::CardFixture {
protected:
    std::vector<std::uint32_t> Drain(int master = 1)
    {
        std::vector<std::uint32_t> words;
        while (reg::ReceiverLevel(Read(reg::kStatus, master)) > 0)
            words.push_back(Read(reg::kReceiverPort, master));
        return words;
    }
};

TEST_F(CellFrameEngine, WorkedExamplesGiveTheirReplies)
{
    const std::string image = (std::filesystem::temp_directory_path() / ("mastertest-image-" + std::to_string(::getpid()))).string();
    std::ofstream(image, std::ios::binary) << "\x12\x34";
    Open("sim:0/0a+eeprom=" + image);
    std::filesystem::remove(image);
    // A0 00, repeated start, A1, two bytes read: the image's first two.
    Emit({0xDA05000C, 0x00600005, 0x41404180, 0x40404040, 0x40405D40, 0x40404040, 0x805D4040, 0x40414041, 0x41404040,
          0x4D4D4D5D, 0x4D4D4D4D, 0x4D4D405D, 0x4D4D4D4D, 0xC0415D4D});
    EXPECT_EQ(Drain(), (std::vector<std::uint32_t>{0x1E010000, 0x1E010000, 0x1E010000, 0x1E080012, 0x1E080034}));
    // The IDCODE scan: 1DA15AFF in two halves, low first, then TDO at Exit1-DR.
    Emit({0xDA06000B, 0x00540003, 0x43434343, 0x41434143, 0x45454541, 0x45454545, 0x45454545, 0x45454545, 0x45454545,
          0x45454545, 0x45454545, 0x45454545, 0x00006747});
    EXPECT_EQ(Drain(), (std::vector<std::uint32_t>{0x7E105AFF, 0x7E101DA1, 0x7E010001}));
    EXPECT_EQ(Read(reg::kStatus) & DALVO_STATUS_BUS_ERROR, 0u);
}

TEST_F(CellFrameEngine, ATransferGoesOnInTheNextFrame)
{
    Open("sim:0/0a");
    frame::CellFrames first(frame::CellKind::I2c);
    simcardtest::I2cWrite(first, 0x50, {0x10, 0xAB}, false); // no STOP yet
    frame::CellFrames second(frame::CellKind::I2c);
    second.I2cStop();
    EXPECT_EQ(Run(first), (std::vector<bool>{false, false, false}));
    EXPECT_EQ((*bench::EepromContent(0, 0x0A))[0x10], 0xFF) << "stored only at STOP";
    Run(second);
    EXPECT_EQ((*bench::EepromContent(0, 0x0A))[0x10], 0xAB);
}

TEST_F(CellFrameEngine, AMalformedCellFrameNeverReachesTheBus)
{
    Open("sim:0/0a");
    const std::vector<std::vector<std::uint32_t>> frames = {
        {0xDA050003, 0x00140002, 0x41404180, 0x40404040, 0x00005D40}, // replies: 2 given, 1 taken
        {0xDA050003, 0x00120001, 0x41404180, 0x40404040, 0x00005D40}, // cells: 9 given, 10 there
        {0xDA050001, 0x00040000, 0x00004280},                         // TMS on I2C
        {0xDA060001, 0x00040000, 0x00008041},                         // START on JTAG
    };
    for (const auto &words : frames) {
        Write(reg::kCommand, reg::kCommandReset);
        Emit(words);
        const std::uint32_t status = Read(reg::kStatus);
        EXPECT_NE(status & DALVO_STATUS_BUS_ERROR, 0u) << std::hex << words[1];
        EXPECT_EQ(reg::ReceiverLevel(status), 0u) << std::hex << words[1];
    }
}

} // namespace

namespace {

// Stop on NACK: a refused byte ends the transfer with STOP at once; the
// cells up to the transfer's STOP are passed over (their samples read 1,
// marked), in the frames after it too, and the next transfer runs.
class StopOnNack : public CellFrameEngine {};

TEST_F(StopOnNack, ARefusedByteEndsTheTransferAndTheNextOneRuns)
{
    Open("sim:0/0a");
    struct Case {
        const char *name;
        std::uint8_t address;                 // 0x51: nobody there
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint32_t> replies;   // then the EEPROM's own write at 0x50
    };
    const Case cases[] = {
        {"address refused", 0x51, {0x20, 0x55}, {0x1E010001, 0x1E210001, 0x1E210001}},
        {"address refused alone", 0x51, {}, {0x1E010001}},
    };
    for (const Case &c : cases) {
        frame::CellFrames cells(frame::CellKind::I2c);
        simcardtest::I2cWrite(cells, c.address, c.bytes);
        simcardtest::I2cWrite(cells, 0x50, {0x20, 0x66});
        for (const auto &words : cells.Take())
            Emit(words);
        std::vector<std::uint32_t> want = c.replies;
        want.insert(want.end(), {0x1E010000, 0x1E010000, 0x1E010000});
        EXPECT_EQ(Drain(), want) << c.name;
        EXPECT_EQ((*bench::EepromContent(0, 0x0A))[0x20], 0x66) << c.name << ": the next transfer ran";
    }
}

TEST_F(StopOnNack, PassingOverGoesOnInTheNextFrameUntilTheTransfersStop)
{
    Open("sim:0/0a");
    frame::CellFrames first(frame::CellKind::I2c);
    simcardtest::I2cWrite(first, 0x51, {0x30}, false); // refused, no STOP yet
    for (const auto &words : first.Take())
        Emit(words);
    EXPECT_EQ(Drain(), (std::vector<std::uint32_t>{0x1E010001, 0x1E210001}));
    frame::CellFrames second(frame::CellKind::I2c);
    second.I2cWriteByte(0x77); // still the refused transfer: passed over
    second.I2cStop();
    simcardtest::I2cWrite(second, 0x50, {0x30, 0x99});
    for (const auto &words : second.Take())
        Emit(words);
    EXPECT_EQ(Drain(), (std::vector<std::uint32_t>{0x1E210001, 0x1E010000, 0x1E010000, 0x1E010000}));
    EXPECT_EQ((*bench::EepromContent(0, 0x0A))[0x30], 0x99);
}

TEST_F(StopOnNack, AMarkWithoutSampleIsMalformed)
{
    Open("sim:0/0a");
    // START, then one bit cell with K but no S: dropped whole.
    Emit({0xDA050001, 0x00040000, 0x00006080});
    EXPECT_NE(Read(reg::kStatus) & DALVO_STATUS_BUS_ERROR, 0u);
}

} // namespace
