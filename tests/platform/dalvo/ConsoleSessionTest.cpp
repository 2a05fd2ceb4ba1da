// ConsoleSessionTest.cpp: the worked examples of docs/bench.md done on the
// real main dialog: write two bytes to the EEPROM and read them back, see
// what the I2C buffer holds, write through the buffer, see a missing
// acknowledge in the status, shift the IDCODE out of the TAP, BYPASS after
// a reset, loopback.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dialog/ControlIds.h"
#include "tests/support/MainDialogFixture.h"

namespace {

class ConsoleSession : public testsupport::MainDialogTest {
protected:
    void SetUp() override
    {
        MainDialogTest::SetUp();
        Start();
        TypeText(ids::kLoopCount, "1");
        TypeText(ids::kMsPerLoop, "1");
    }

    // The frame now shown goes once to master 1's emitter FIFO.
    void WriteFrame()
    {
        Click(ids::kFifoWrite);
        EXPECT_EQ(Text(ids::kResetBoard), "Cycle completed   (Reset button)");
    }

    // The I2C byte list typed in, converted with "--->" and written once.
    void SendI2c(std::string_view bytes)
    {
        TypeText(ids::kI2cText, bytes);
        Click(ids::kI2cToFrame);
        WriteFrame();
    }

    // The lines of an edit's text.
    std::vector<std::string> Lines(int id) const
    {
        std::vector<std::string> lines;
        std::istringstream text(Text(id));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line.substr(0, line.find('\r')));
        return lines;
    }

    std::vector<std::string> ReadBack()
    {
        Click(ids::kFifoRead);
        return Lines(ids::kReadText);
    }

    std::string Status()
    {
        Click(ids::kStatusRead);
        return Text(ids::kReadText);
    }
};

std::vector<std::string> WithEmpties(std::vector<std::string> lines)
{
    lines.resize(32, "FFFFFFFF");
    return lines;
}

TEST_F(ConsoleSession, WriteTwoBytesToTheEepromAndReadThemBack)
{
    SendI2c("A0\n00\n12\n34");
    EXPECT_EQ(Status(), "401\r\n"); // ACK, four words waiting
    EXPECT_EQ(ReadBack(), WithEmpties({"1C0000A0", "1C000000", "1C000012", "1C000034"}));

    SendI2c("A0\n00");
    TypeText(ids::kI2cReadCount, "2");
    Click(ids::kReadI2cBuffer);
    WriteFrame();
    EXPECT_EQ(ReadBack(), WithEmpties({"1C0000A0", "1C000000", "1C0000A1", "1C000012", "1C000134"}));
    EXPECT_EQ(bench::InspectMaster(0, 0x0A, 1)->i2cBuffer, (std::vector<std::uint8_t>{0x12, 0x34}));
}

TEST_F(ConsoleSession, ABufferFrameShowsWhatTheBufferHolds)
{
    // After the read of 12 34, a buffer frame of three bytes sends the
    // address, then the buffer's two bytes in place of its own.
    SendI2c("A0\n00\n12\n34");
    SendI2c("A0\n00");
    TypeText(ids::kI2cReadCount, "2");
    Click(ids::kReadI2cBuffer);
    WriteFrame();
    ReadBack();

    SendI2c("80\n00\n00");
    EXPECT_EQ(ReadBack(), WithEmpties({"1C0000A0", "1C000012", "1C000034"}));
}

TEST_F(ConsoleSession, TheBufferWritesFrameCarries80AsItsFirstByte)
{
    // The frame's third word holds START and the first byte's top three
    // bits: 1 0 1 for A0 ("--->"), 1 0 0 for 80 ("Wr/ I2c Buf ").
    TypeText(ids::kI2cText, "A0\n00\n12\n34");
    Click(ids::kI2cToFrame);
    std::vector<std::string> words = Lines(ids::kFrameEdit);
    ASSERT_GE(words.size(), 3u);
    EXPECT_EQ(words[2], "41404180");

    Click(ids::kWriteI2cBuffer);
    words = Lines(ids::kFrameEdit);
    ASSERT_GE(words.size(), 3u);
    EXPECT_EQ(words[0], "DA01000A");
    EXPECT_EQ(words[2], "40404180");
}

TEST_F(ConsoleSession, BufferWriteButtonStoresTheBytesInTheEeprom)
{
    TypeText(ids::kI2cText, "A0\n10\n5A");
    Click(ids::kWriteI2cBuffer);
    WriteFrame();
    EXPECT_EQ(ReadBack(), WithEmpties({"1C0000A0", "1C000010", "1C00005A"}));
    EXPECT_EQ((*bench::EepromContent(0, 0x0A))[0x10], 0x5A);
}

TEST_F(ConsoleSession, MissingAcknowledgeShowsInTheStatus)
{
    SendI2c("B0\n00");
    EXPECT_EQ(Status(), "202\r\n"); // NACK, two words waiting
    EXPECT_EQ(ReadBack(), WithEmpties({"1C0001B0", "1C000100"}));
}

TEST_F(ConsoleSession, TmsToShiftDrThenTdiShiftsTheIdcodeOut)
{
    TypeText(ids::kJtagText, "2F");
    Click(ids::kTmsToFrame);
    WriteFrame();
    TypeText(ids::kJtagText, "00\n00\n00\n00");
    Click(ids::kTdiToFrame);
    WriteFrame();
    EXPECT_EQ(ReadBack(), WithEmpties({"7D0000FF", "7D00005A", "7D0000A1", "7D00001D"}));
}

TEST_F(ConsoleSession, BypassShiftsTdiOneClockLateAfterAReset)
{
    const auto jtag = [this](const char *bytes, int button) {
        TypeText(ids::kJtagText, bytes);
        Click(button);
        WriteFrame();
    };
    // The IDCODE example leaves the TAP in Shift-DR: the BYPASS example
    // starts with a press on the reset button, back to Test-Logic-Reset.
    jtag("2F", ids::kTmsToFrame);
    jtag("00\n00\n00\n00", ids::kTdiToFrame);
    ReadBack();
    Click(ids::kResetBoard);

    jtag("37", ids::kTmsToFrame);
    jtag("FF", ids::kTdiToFrame);
    jtag("39", ids::kTmsToFrame);
    jtag("A5\n3C", ids::kTdiToFrame);
    EXPECT_EQ(ReadBack(), WithEmpties({"7D0000F1", "7D00004A", "7D000079"}));
}

TEST_F(ConsoleSession, LoopbackFromTheControlRegister)
{
    TypeText(ids::kCtrlText, "1");
    Click(ids::kCtrlWrite);
    SendI2c("A0");
    EXPECT_EQ(ReadBack(), WithEmpties({"DA010003", "00000001", "41404180", "40404040", "00C04D40"}));
}

} // namespace
