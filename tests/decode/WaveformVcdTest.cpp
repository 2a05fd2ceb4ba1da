// WaveformVcdTest.cpp: waveforms drawn from frame words and replies, and
// their VCD files read back by sigrok-cli's own I2C and JTAG decoders,
// which must find the addresses, bytes, acknowledges and TAP states our
// waveform marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "decode/Vcd.h"
#include "decode/Waveform.h"
#include "rules/CellFrames.h"
#include "rules/FrameFileSave.h"

namespace {

namespace fs = std::filesystem;

// The worked example of docs/frames.md: A0 00 Sr A1, two bytes read (12 and
// 34; the master ACKs the first and NACKs the last), P.
const std::vector<std::uint32_t> kI2cFrame = {0xDA05000C, 0x00600005, 0x41404180, 0x40404040, 0x40405D40,
                                              0x40404040, 0x805D4040, 0x40414041, 0x41404040, 0x4D4D4D5D,
                                              0x4D4D4D4D, 0x4D4D405D, 0x4D4D4D4D, 0xC0415D4D};
const std::vector<std::uint32_t> kI2cReplies = {0x1E010000, 0x1E010000, 0x1E010000, 0x1E080012, 0x1E080034};

std::vector<std::string> MarkTexts(const decode::Waveform &wave)
{
    std::vector<std::string> texts;
    for (const decode::WaveMark &mark : wave.marks)
        texts.push_back(mark.text);
    return texts;
}

TEST(Waveform, MarksTheI2cEventsOfACellFrame)
{
    const decode::Waveform wave = decode::WaveformOf(kI2cFrame, kI2cReplies);
    EXPECT_EQ(wave.bus, decode::WaveBus::I2c);
    EXPECT_EQ(wave.signals, (std::vector<std::string>{"scl", "sda"}));
    EXPECT_EQ(MarkTexts(wave), (std::vector<std::string>{"S", "A0 W", "ACK", "00", "ACK", "Sr", "A1 R", "ACK", "12",
                                                         "ACK", "34", "NACK", "P"}));
    EXPECT_EQ(wave.quarters, 48 * 4);
}

TEST(Waveform, DrawsTheConsolesFramesTooWithTheirReadBack)
{
    // I2C list A0 00 12 34 (docs/frames.md), every byte acknowledged but 34.
    const std::vector<std::uint32_t> words = {0xDA01000A, 0x00000304, 0x41404180, 0x40404040, 0x40404D40, 0x40404040,
                                              0x404D4040, 0x40414040, 0x4D404140, 0x41414040, 0x40404140, 0x0000C04D};
    const std::vector<std::uint32_t> back = {0x1C0000A0, 0x1C000000, 0x1C000012, 0x1C000134};
    EXPECT_EQ(MarkTexts(decode::WaveformOf(words, back)),
              (std::vector<std::string>{"S", "A0 W", "ACK", "00", "ACK", "12", "ACK", "34", "NACK", "P"}));
    // Without the read-back the acknowledges are not known.
    EXPECT_EQ(MarkTexts(decode::WaveformOf(words, {}))[2], "ACK?");
}

// A write to 0x50 whose address is refused, as the master runs it: S, the
// address, NACK, then STOP at once; the data bytes are passed over.
std::vector<std::uint32_t> RefusedWrite()
{
    frame::CellFrames cells(frame::CellKind::I2c);
    cells.I2cStart();
    cells.I2cWriteByte(0xA0);
    cells.I2cWriteByte(0x00);
    cells.I2cWriteByte(0x01);
    cells.I2cStop();
    return cells.Take().at(0);
}
const std::vector<std::uint32_t> kRefusedReplies = {0x1E010001, 0x1E210001, 0x1E210001};

TEST(Waveform, ARefusedByteEndsTheTransferWithStopAtOnce)
{
    const decode::Waveform wave = decode::WaveformOf(RefusedWrite(), kRefusedReplies);
    EXPECT_EQ(MarkTexts(wave), (std::vector<std::string>{"S", "A0 W", "NACK", "P"}));
    EXPECT_EQ(wave.quarters, (1 + 9 + 1) * 4);
}

// The k-th reply belongs to the k-th group that samples; one not known (or
// of another kind) leaves its own group unknown and moves no other.
TEST(Waveform, PairsEachReplyWithItsGroupAndDrawsTheUnknownAsUnknown)
{
    EXPECT_EQ(decode::RepliesOf(kI2cFrame), 5u);
    // I2C read of 2 bytes at A1 (the console's I2C read frame): the address
    // slot and two read slots.
    const std::vector<std::uint32_t> read = {0xDA020008, 0x00000003, 0x41404180, 0x40404040, 0x4D4D4D41,
                                             0x4D4D4D4D, 0x4D404D4D, 0x4D4D4D4D, 0x414D4D4D, 0x000000C0};
    ASSERT_EQ(decode::RepliesOf(read), 3u);
    std::vector<std::uint32_t> two = read;
    two.insert(two.end(), read.begin(), read.end());
    EXPECT_EQ(decode::RepliesOf(two), 6u);
    EXPECT_EQ(decode::RepliesOf(std::vector<std::uint32_t>{0x12345678}), 0u);

    using R = decode::Reply;
    const struct {
        const char *what;
        std::vector<R> replies;
        std::vector<std::string> marks;
    } cases[] = {
        {"all known", {R(0x1C0000A1), R(0x1C000012), R(0x1C000134)},
         {"S", "A1 R", "ACK", "12", "ACK", "34", "NACK", "P"}},
        {"the first byte not known", {R(0x1C0000A1), std::nullopt, R(0x1C000134)},
         {"S", "A1 R", "ACK", "??", "ACK", "34", "NACK", "P"}},
        {"another kind's word", {R(0x1C0000A1), R(0x7D0000FF), R(0x1C000134)},
         {"S", "A1 R", "ACK", "??", "ACK", "34", "NACK", "P"}},
        {"the last missing", {R(0x1C0000A1), R(0x1C000012)}, {"S", "A1 R", "ACK", "12", "ACK", "??", "NACK", "P"}},
        // The target's acknowledge of its address is sampled, the master's
        // own after each byte it reads is driven, so known.
        {"none", {}, {"S", "A1 R", "ACK?", "??", "ACK", "??", "NACK", "P"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MarkTexts(decode::WaveformOfReplies(read, c.replies)), c.marks) << c.what;

    // Unknown levels are unknown on SDA and in the VCD, not drawn high.
    const decode::Waveform unknown = decode::WaveformOfReplies(read, std::vector<R>{R(0x1C0000A1)});
    const auto sdaUnknown = std::count_if(unknown.edges.begin(), unknown.edges.end(),
                                          [](const decode::WaveEdge &edge) { return edge.signal == 1 && edge.level == 'x'; });
    EXPECT_GT(sdaUnknown, 0);
    EXPECT_NE(decode::VcdText(unknown).find("\nx\"\n"), std::string::npos);
    const decode::Waveform known = decode::WaveformOfReplies(read, std::vector<R>{R(0x1C0000A1), R(0x1C000012), R(0x1C000134)});
    EXPECT_EQ(decode::VcdText(known).find("\nx\"\n"), std::string::npos);
}

TEST(Waveform, SkipsWordsThatStartNoFrame)
{
    std::vector<std::uint32_t> words = {0x00000000, 0x12345678};
    words.insert(words.end(), kI2cFrame.begin(), kI2cFrame.end());
    EXPECT_EQ(MarkTexts(decode::WaveformOf(words, kI2cReplies)).size(), 13u);
    EXPECT_TRUE(decode::WaveformOf({}, {}).marks.empty());
}

TEST(Vcd, NamesTheLinesAndCountsTheBusClock)
{
    const std::string text = decode::VcdText(decode::WaveformOf(kI2cFrame, kI2cReplies));
    EXPECT_NE(text.find("$timescale 100 ns $end"), std::string::npos); // 100 kHz: a quarter is 2.5 us
    EXPECT_NE(text.find("$var wire 1 ! scl $end"), std::string::npos);
    EXPECT_NE(text.find("$var wire 1 \" sda $end"), std::string::npos);
    EXPECT_NE(text.find("\n#4800\n"), std::string::npos); // 48 cells of 10 us end at 480 us
    decode::Waveform fast = decode::WaveformOf(kI2cFrame, kI2cReplies, 400000);
    EXPECT_NE(decode::VcdText(fast).find("$timescale 1 ns $end"), std::string::npos); // 625 ns a quarter
}

// sigrok-cli's annotations of `vcd` for one protocol decoder.
std::vector<std::string> Sigrok(const std::string &vcd, const std::string &decoder, const std::string &classes)
{
    const fs::path file = fs::temp_directory_path() / ("mastertest-" + decoder + "-" + std::to_string(getpid()) + ".vcd");
    EXPECT_TRUE(SaveTextFile(file.string(), vcd).ok) << file;
    const std::string channels = decoder == "i2c" ? "i2c:scl=scl:sda=sda" : "jtag:tck=tck:tms=tms:tdi=tdi:tdo=tdo";
    const std::string command =
        "sigrok-cli -I vcd -i '" + file.string() + "' -P " + channels + " -A " + decoder + "=" + classes + " 2>&1";
    std::vector<std::string> lines;
    if (std::FILE *pipe = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            std::string text = line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            const std::string prefix = decoder + "-1: ";
            lines.push_back(text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text);
        }
        EXPECT_EQ(pclose(pipe), 0) << "sigrok-cli failed (scripts/test installs it)";
    }
    fs::remove(file);
    return lines;
}

TEST(SigrokDecodes, OurI2cVcdToTheEventsOurWaveformMarks)
{
    const decode::Waveform wave = decode::WaveformOf(kI2cFrame, kI2cReplies);
    // Our marks in sigrok's words.
    std::vector<std::string> expected;
    bool reading = false;
    for (const decode::WaveMark &mark : wave.marks) {
        using Type = decode::WaveMark::Type;
        switch (mark.type) {
        case Type::Start: expected.push_back("Start"); break;
        case Type::RepeatedStart: expected.push_back("Start repeat"); break;
        case Type::Stop: expected.push_back("Stop"); break;
        case Type::Ack: expected.push_back("ACK"); break;
        case Type::Nack: expected.push_back("NACK"); break;
        case Type::Byte:
            if (mark.text.size() == 4) { // "A0 W": the address byte; sigrok gives the 7-bit address
                reading = mark.text[3] == 'R';
                char address[8];
                std::snprintf(address, sizeof address, "%02X", unsigned(std::stoul(mark.text.substr(0, 2), nullptr, 16) >> 1));
                expected.push_back(std::string(reading ? "Address read: " : "Address write: ") + address);
            } else {
                expected.push_back(std::string(reading ? "Data read: " : "Data write: ") + mark.text);
            }
            break;
        case Type::State: break;
        }
    }
    std::vector<std::string> decoded;
    for (const std::string &line : Sigrok(decode::VcdText(wave), "i2c",
                                          "start:repeat-start:stop:ack:nack:address-read:address-write:data-read:data-write"))
        if (line != "Write" && line != "Read") // the R/W bit's own note, beside the address
            decoded.push_back(line);
    EXPECT_EQ(decoded, expected);
}

TEST(SigrokDecodes, ARefusedAddressAsI2ctransfersBusShowsIt)
{
    std::string decoded;
    for (const std::string &line :
         Sigrok(decode::VcdText(decode::WaveformOf(RefusedWrite(), kRefusedReplies)), "i2c",
                "start:stop:ack:nack:address-write:data-write"))
        decoded += (decoded.empty() ? "" : "|") + line;
    EXPECT_EQ(decoded, "Start|Write|Address write: 50|NACK|Stop");
}

TEST(SigrokDecodes, OurJtagVcdToTheTapStatesAndTheIdcodeOurWaveformShows)
{
    // Reset, Shift-DR, 32 clocks sampling TDO (the last to Exit1-DR), then
    // Update-DR and back to Test-Logic-Reset; the TAP answers 1DA15AFF.
    frame::CellFrames cells(frame::CellKind::Jtag);
    for (int tms : {1, 1, 1, 1, 1, 0, 1, 0, 0})
        cells.JtagClock(tms != 0, true, false);
    for (int i = 0; i < 32; ++i)
        cells.JtagClock(i == 31, false, true);
    for (int tms : {1, 1, 1, 1, 1, 1})
        cells.JtagClock(tms != 0, true, false);
    const auto frames = cells.Take();
    ASSERT_EQ(frames.size(), 1u);
    const std::vector<std::uint32_t> replies = {0x7E105AFF, 0x7E101DA1};
    const decode::Waveform wave = decode::WaveformOf(frames[0], replies);
    EXPECT_EQ(wave.bus, decode::WaveBus::Jtag);

    std::vector<std::string> states;
    for (const decode::WaveMark &mark : wave.marks)
        if (mark.type == decode::WaveMark::Type::State)
            states.push_back(mark.text);
    EXPECT_EQ(states, (std::vector<std::string>{"TEST-LOGIC-RESET", "RUN-TEST/IDLE", "SELECT-DR-SCAN", "CAPTURE-DR",
                                                "SHIFT-DR", "EXIT1-DR", "UPDATE-DR", "SELECT-DR-SCAN",
                                                "SELECT-IR-SCAN", "TEST-LOGIC-RESET"}));

    const std::string vcd = decode::VcdText(wave);
    // sigrok's decoder starts in a state of its own; from the first
    // Test-Logic-Reset on, its states (one a clock) run through ours.
    std::vector<std::string> seen;
    for (const std::string &state :
         Sigrok(vcd, "jtag",
                "test-logic-reset:run-test/idle:select-dr-scan:capture-dr:shift-dr:exit1-dr:update-dr:select-ir-scan"))
        if ((!seen.empty() || state == "TEST-LOGIC-RESET") && (seen.empty() || seen.back() != state))
            seen.push_back(state);
    EXPECT_EQ(seen, states);
    const std::vector<std::string> tdo = Sigrok(vcd, "jtag", "bitstring-tdo");
    ASSERT_FALSE(tdo.empty());
    // The bits as shifted, most significant first: 0x1DA15AFF.
    EXPECT_NE(tdo.front().find("00011101101000010101101011111111"), std::string::npos) << tdo.front();
}

} // namespace
