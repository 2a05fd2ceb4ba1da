// BusDeviceModelTest.cpp: the devices MASTERTEST_BENCH puts on a master's
// buses, driven with cell frames: every EEPROM type (address width, page
// wrap, the blocks in the device address, the write cycle's NACK), the LM75's
// registers and a chain of TAPs (IR capture, IDCODE or BYPASS, order).
#include "tests/platform/simcard/CardFixture.h"

namespace {

using simcardtest::CardFixture;
using simcardtest::I2cRead;
using simcardtest::I2cWrite;

struct EepromCase {
    const char *type;
    std::uint32_t bytes;
    std::uint32_t page;
    int addressBytes;
    int blocks; // 7-bit addresses the device takes
};

class EepromModel : public CardFixture, public ::testing::WithParamInterface<EepromCase> {};

// The word address's bytes for `at`; the block bits go in the device address.
std::vector<std::uint8_t> WordAddress(const EepromCase &type, std::uint32_t at)
{
    if (type.addressBytes == 2)
        return {std::uint8_t(at >> 8), std::uint8_t(at)};
    return {std::uint8_t(at)};
}
std::uint8_t DeviceAddress(const EepromCase &type, std::uint32_t at)
{
    return std::uint8_t(0x50 + (type.addressBytes == 1 ? (at >> 8) : 0));
}

TEST_P(EepromModel, PageWriteWrapsInItsPageAndReadsBackAcrossTheDevice)
{
    const EepromCase &type = GetParam();
    Open(std::string("sim:0/0a+m2:i2c=50:") + type.type);
    // Two bytes before the end of the last page but one, page + 2 bytes: the
    // pointer wraps to the start of that page.
    const std::uint32_t page = type.bytes - 2 * type.page;
    const std::uint32_t at = page + type.page - 2;
    std::vector<std::uint8_t> data;
    for (std::uint32_t i = 0; i < type.page + 2; ++i)
        data.push_back(std::uint8_t(0x10 + i));
    std::vector<std::uint8_t> message = WordAddress(type, at);
    message.insert(message.end(), data.begin(), data.end());
    frame::CellFrames write(frame::CellKind::I2c);
    I2cWrite(write, DeviceAddress(type, at), message);
    const std::vector<bool> acks = Run(write, 2);
    ASSERT_EQ(acks.size(), message.size() + 1);
    for (bool nack : acks)
        EXPECT_FALSE(nack);

    // Read the whole page from its start: the third byte written landed at
    // its start, and the last two overwrote the first two.
    frame::CellFrames read(frame::CellKind::I2c);
    I2cWrite(read, DeviceAddress(type, page), WordAddress(type, page), false);
    I2cRead(read, DeviceAddress(type, page), int(type.page));
    const std::vector<bool> samples = Run(read, 2);
    const std::size_t first = WordAddress(type, page).size() + 2; // the acknowledges before the bytes
    ASSERT_EQ(samples.size(), first + 8 * type.page);
    for (std::uint32_t i = 0; i < type.page; ++i)
        EXPECT_EQ(Msb(samples, first + 8 * i, 8), data[i + 2]) << type.type << " offset " << i;
    const auto memory = bench::EepromContent(0, 0x0A);
    ASSERT_TRUE(memory.has_value()); // master 1's default EEPROM: untouched
    EXPECT_EQ((*memory)[0], 0xFF);
}

TEST_P(EepromModel, AnswersOnItsAddressesOnlyAndWrapsAtItsEnd)
{
    const EepromCase &type = GetParam();
    Open(std::string("sim:0/0a+m2:i2c=50:") + type.type);
    for (std::uint8_t address = 0x4F; address <= 0x58; ++address) {
        frame::CellFrames probe(frame::CellKind::I2c);
        I2cWrite(probe, address, {});
        const bool answered = !Run(probe, 2).at(0);
        EXPECT_EQ(answered, address >= 0x50 && address < 0x50 + type.blocks) << type.type << " at " << int(address);
    }
    // The last byte, then the first: the pointer wraps from the end.
    frame::CellFrames write(frame::CellKind::I2c);
    std::vector<std::uint8_t> message = WordAddress(type, type.bytes - 1);
    message.push_back(0xA5);
    I2cWrite(write, DeviceAddress(type, type.bytes - 1), message);
    Run(write, 2);
    frame::CellFrames read(frame::CellKind::I2c);
    I2cWrite(read, DeviceAddress(type, type.bytes - 1), WordAddress(type, type.bytes - 1), false);
    I2cRead(read, DeviceAddress(type, type.bytes - 1), 2);
    const std::vector<bool> samples = Run(read, 2);
    const std::size_t first = WordAddress(type, 0).size() + 2;
    EXPECT_EQ(Msb(samples, first, 8), 0xA5u);
    EXPECT_EQ(Msb(samples, first + 8, 8), 0xFFu);
}

TEST_P(EepromModel, OnATimedCardTheWriteCycleRefusesTheAddressFor5Ms)
{
    const EepromCase &type = GetParam();
    bench::FreezeBusTime();
    Open(std::string("sim:0/0a+m2:i2c=50:") + type.type + "+timed");
    frame::CellFrames write(frame::CellKind::I2c);
    std::vector<std::uint8_t> message = WordAddress(type, 0);
    message.push_back(0x42);
    I2cWrite(write, 0x50, message);
    for (const auto &words : write.Take())
        Emit(words, 2);
    bench::AdvanceBusTime(1'000'000); // the frame's 3 or 4 bytes take well under 1 ms at 100 kHz
    while (regs::master::ReceiverLevel(Read(regs::master::kStatus, 2)) > 0)
        Read(regs::master::kReceiverPort, 2);
    const auto probe = [this] {
        frame::CellFrames cells(frame::CellKind::I2c);
        I2cWrite(cells, 0x50, {});
        for (const auto &words : cells.Take())
            Emit(words, 2);
        bench::AdvanceBusTime(1'000'000);
        return Read(regs::master::kReceiverPort, 2);
    };
    EXPECT_EQ(probe(), 0x1E010001u) << "NACK during the write cycle";
    bench::AdvanceBusTime(4'000'000);
    EXPECT_EQ(probe(), 0x1E010000u) << "ACK once it is over";
}

INSTANTIATE_TEST_SUITE_P(Types, EepromModel,
                         ::testing::Values(EepromCase{"24c01", 128, 8, 1, 1}, EepromCase{"24c02", 256, 8, 1, 1},
                                           EepromCase{"24c04", 512, 16, 1, 2}, EepromCase{"24c08", 1024, 16, 1, 4},
                                           EepromCase{"24c16", 2048, 16, 1, 8}, EepromCase{"24c32", 4096, 32, 2, 1},
                                           EepromCase{"24c64", 8192, 32, 2, 1}, EepromCase{"24c128", 16384, 64, 2, 1},
                                           EepromCase{"24c256", 32768, 64, 2, 1},
                                           EepromCase{"24c512", 65536, 128, 2, 1}),
                         [](const auto &info) { return std::string(info.param.type); });

using Lm75Model = CardFixture;

TEST_F(Lm75Model, RegistersReadAndWriteAsTheSensorKeepsThem)
{
    Open("sim:0/0a+m3:i2c=48:lm75");
    struct Step {
        std::vector<std::uint8_t> write; // pointer, then register bytes
        int readCount;
        std::vector<std::uint8_t> expected;
    };
    const Step steps[] = {
        {{0x00}, 3, {0x19, 0x00, 0x19}},        // 25.0 degrees, read over and over
        {{0x03}, 2, {0x50, 0x00}},              // Tos 80.0
        {{0x02}, 2, {0x4B, 0x00}},              // Thyst 75.0
        {{0x03, 0x55, 0xFF}, 0, {}},            // Tos 85.5: the low bits are not kept
        {{0x03}, 2, {0x55, 0x80}},
        {{0x01, 0x02, 0x77}, 0, {}},            // configuration: one byte
        {{0x01}, 2, {0x02, 0x02}},
        {{0x00, 0x12, 0x34}, 0, {}},            // the temperature is read only
        {{0x00}, 2, {0x19, 0x00}},
    };
    for (const Step &step : steps) {
        frame::CellFrames cells(frame::CellKind::I2c);
        I2cWrite(cells, 0x48, step.write, step.readCount == 0);
        if (step.readCount > 0)
            I2cRead(cells, 0x48, step.readCount);
        const std::vector<bool> samples = Run(cells, 3);
        const std::size_t first = step.write.size() + 1 + (step.readCount > 0 ? 1 : 0);
        for (std::size_t i = 0; i < step.write.size() + 1; ++i)
            EXPECT_FALSE(samples.at(i)) << "byte " << i << " not acknowledged";
        for (std::size_t i = 0; i < step.expected.size(); ++i)
            EXPECT_EQ(Msb(samples, first + 8 * i, 8), step.expected[i]) << "pointer " << int(step.write[0]);
    }
}

using ChainModel = CardFixture;

// From Test-Logic-Reset: TMS 0 1 0 0 to Shift-DR, or 0 1 1 0 0 to Shift-IR.
void ToShift(frame::CellFrames &cells, bool ir)
{
    for (int i = 0; i < 5; ++i)
        cells.JtagClock(true, true, false);
    cells.JtagClock(false, true, false);
    cells.JtagClock(true, true, false);
    if (ir)
        cells.JtagClock(true, true, false);
    cells.JtagClock(false, true, false);
    cells.JtagClock(false, true, false);
}

TEST_F(ChainModel, ResetDataRegistersComeOutNearestTdoFirstAndIrCapturesEach01)
{
    // OpenOCD's order: the first TAP declared is the one nearest TDO.
    Open("sim:0/0a+m4:jtag=4BA00477/4+m4:jtag=-/5+m4:jtag=06413041/8");
    frame::CellFrames dr(frame::CellKind::Jtag);
    ToShift(dr, false);
    for (int i = 0; i < 32 + 1 + 32 + 8; ++i)
        dr.JtagClock(false, true, true);
    const std::vector<bool> samples = Run(dr, 4);
    ASSERT_EQ(samples.size(), 73u);
    EXPECT_EQ(Lsb(samples, 0, 32), 0x4BA00477u);
    EXPECT_FALSE(samples[32]) << "the TAP without IDCODE is in BYPASS: one 0";
    EXPECT_EQ(Lsb(samples, 33, 32), 0x06413041u);
    EXPECT_EQ(Lsb(samples, 65, 8), 0xFFu) << "then TDI's ones come through";

    Write(regs::master::kCommand, regs::master::kCommandReset, 4); // TRST
    frame::CellFrames ir(frame::CellKind::Jtag);
    ToShift(ir, true);
    for (int i = 0; i < 4 + 5 + 8; ++i)
        ir.JtagClock(false, true, true);
    const std::vector<bool> captured = Run(ir, 4);
    EXPECT_EQ(Lsb(captured, 0, 4), 0x1u);
    EXPECT_EQ(Lsb(captured, 4, 5), 0x1u);
    EXPECT_EQ(Lsb(captured, 9, 8), 0x1u);
}

TEST_F(ChainModel, AllOnesInEveryIrIsBypassWithOneBitPerTap)
{
    Open("sim:0/0a+m4:jtag=4BA00477/4+m4:jtag=-/5+m4:jtag=06413041/8");
    frame::CellFrames cells(frame::CellKind::Jtag);
    ToShift(cells, true);
    for (int i = 0; i < 17; ++i)
        cells.JtagClock(i == 16, true, false); // ones into every IR, the last clock to Exit1-IR
    cells.JtagClock(true, true, false);        // Update-IR
    cells.JtagClock(true, true, false);        // Select-DR-Scan
    cells.JtagClock(false, true, false);       // Capture-DR
    cells.JtagClock(false, true, false);       // Shift-DR
    for (int i = 0; i < 8; ++i)
        cells.JtagClock(false, i != 3, true); // one 0 in the ones
    const std::vector<bool> samples = Run(cells, 4);
    ASSERT_EQ(samples.size(), 8u);
    // Three BYPASS bits capture 0, then TDI three clocks late.
    EXPECT_EQ(Lsb(samples, 0, 8), 0b10111000u);
}

} // namespace
