// BusJobsTest.cpp: the bus jobs on a simulated bench with a 24c256 at 0x50,
// an LM75 at 0x48 and a chain of three TAPs on master 2, on instant and on
// timed buses: what the scan finds, an EEPROM image written, read and
// verified, the chain's TAPs, a NACK named, and the refusals.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "decode/Waveform.h"
#include "ops/Eeprom.h"
#include "ops/I2cScan.h"
#include "ops/I2cTransfer.h"
#include "ops/JtagScan.h"
#include "ops/MasterOperations.h"
#include "tests/ops/OpsBench.h"

namespace {

using opstest::OpsBench;

constexpr const char *kBench =
    "sim:0/0a+m2:i2c=50:24c256+m2:i2c=48:lm75+m2:jtag=4BA00477/4+m2:jtag=-/5+m2:jtag=06413041/5";

class BusJobs : public OpsBench, public testing::WithParamInterface<bool> {
protected:
    ops::BusMaster Start2()
    {
        Start(std::string(kBench) + (GetParam() ? "+timed" : ""));
        return ops::BusMaster{Master(0, 2)};
    }
};

TEST_P(BusJobs, TheScanFindsTheLm75AndTheEeprom)
{
    const ops::I2cScanResult result = ops::ScanI2c(Start2());
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.present, (std::vector<std::uint8_t>{0x48, 0x50}));
}

TEST_P(BusJobs, TheScanProbesAsI2cdetectChoosesOrAsAsked)
{
    const ops::BusMaster started = Start2();
    const struct {
        ops::I2cProbe probe;
        std::size_t replies; // an acknowledge an address, and a byte where it reads
    } cases[] = {
        {ops::I2cProbe::Auto, 112 + 24},
        {ops::I2cProbe::QuickWrite, 112},
        {ops::I2cProbe::ReceiveByte, 224},
    };
    for (const auto &c : cases) {
        ops::BusTrace trace;
        ops::BusMaster master = started;
        master.trace = &trace;
        const ops::I2cScanResult result = ops::ScanI2c(master, {0x08, 0x77, c.probe});
        ASSERT_EQ(result.error, "");
        EXPECT_EQ(result.present, (std::vector<std::uint8_t>{0x48, 0x50}));
        EXPECT_EQ(trace.received.size(), c.replies);
    }
    const ops::I2cScanResult few = ops::ScanI2c(started, {0x49, 0x50, ops::I2cProbe::Auto});
    EXPECT_EQ(few.present, (std::vector<std::uint8_t>{0x50}));
}

TEST_P(BusJobs, ARangeOfTheMemoryIsWrittenAndReadInItsPages)
{
    ops::Eeprom eeprom{Start2(), ops::FindEepromType("24c256"), 0x50, {}};
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6};
    ASSERT_EQ(ops::WriteEeprom(eeprom, bytes, 62), ""); // across the page boundary at 64
    std::vector<std::uint8_t> memory;
    ASSERT_EQ(ops::ReadEeprom(eeprom, memory, 60, 10), "");
    EXPECT_EQ(memory, (std::vector<std::uint8_t>{0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 0xFF, 0xFF}));
    EXPECT_NE(ops::ReadEeprom(eeprom, memory, 32760, 9), "");
    EXPECT_NE(ops::WriteEeprom(eeprom, bytes, 32765), "");
}

TEST(EepromGeometry, ABaseWithBlockBitsSetIsRefused)
{
    const struct {
        const char *type;
        std::uint32_t address;
        bool fits;
    } cases[] = {
        {"24c02", 0x57, true}, {"24c04", 0x50, true}, {"24c04", 0x51, false}, {"24c08", 0x54, true},
        {"24c08", 0x56, false}, {"24c16", 0x50, true}, {"24c16", 0x53, false}, {"24c16", 0x70, true},
        {"24c16", 0x78, false}, {"24c256", 0x57, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ops::EepromAddressFault(*ops::FindEepromType(c.type), c.address).empty(), c.fits)
            << c.type << " at " << c.address;
    EXPECT_EQ(ops::EepromBlocks(*ops::FindEepromType("24c16")), 8u);
}

TEST_P(BusJobs, TheChainScanListsThreeTapsNearestTdoFirst)
{
    const ops::JtagScanResult result = ops::ScanJtag(Start2());
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.irTotal, 14);
    ASSERT_EQ(result.devices.size(), 3u);
    EXPECT_EQ(result.devices[0].idcode, 0x4BA00477u);
    EXPECT_FALSE(result.devices[1].idcode.has_value());
    EXPECT_EQ(result.devices[2].idcode, 0x06413041u);
    EXPECT_EQ(result.devices[0].irLength, 4);
    EXPECT_EQ(result.devices[1].irLength, 5);
    EXPECT_EQ(result.devices[2].irLength, 5);
    const ops::JedecId jedec = ops::JedecOf(0x4BA00477);
    EXPECT_EQ(jedec.bank, 5);
    EXPECT_EQ(jedec.code, 0x3B);
}

TEST_P(BusJobs, AnImageWrittenReadsBackAndVerifies)
{
    ops::Eeprom eeprom{Start2(), ops::FindEepromType("24c256"), 0x50, {}};
    // A part of the memory keeps the timed run short; pages cross where the
    // image ends in the middle of one.
    std::vector<std::uint8_t> image(300);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = std::uint8_t(i * 7 + 3);
    std::vector<std::uint32_t> progress;
    eeprom.progress = [&](std::uint32_t done, std::uint32_t) { progress.push_back(done); };
    ASSERT_EQ(ops::WriteEeprom(eeprom, image), "");
    EXPECT_EQ(progress, (std::vector<std::uint32_t>{64, 128, 192, 256, 300}));
    std::vector<std::uint8_t> memory;
    ASSERT_EQ(ops::ReadEeprom(eeprom, memory), "");
    ASSERT_EQ(memory.size(), 32768u);
    EXPECT_FALSE(ops::FirstDifference(image, memory).has_value());
    image[257] ^= 0xFF;
    const auto difference = ops::FirstDifference(image, memory);
    ASSERT_TRUE(difference.has_value());
    EXPECT_EQ(difference->offset, 257u);
}

TEST_P(BusJobs, ATransferWithARepeatedStartReadsWhatWasWritten)
{
    const ops::BusMaster master = Start2();
    std::vector<ops::I2cMessage> messages;
    ASSERT_EQ(ops::ParseI2cMessages(std::vector<std::string>{"w5@0x50", "0x01", "0x00", "0xAA+"}, messages), "");
    ASSERT_EQ(ops::TransferI2c(master, messages).error, "");
    // The write cycle: the EEPROM acknowledges nothing until it ends
    // (on a timed bus), so poll with its address alone, bounded.
    std::vector<ops::I2cMessage> poll;
    ASSERT_EQ(ops::ParseI2cMessages(std::vector<std::string>{"w0@0x50"}, poll), "");
    int polls = 0;
    while (ops::TransferI2c(master, poll).nackMessage != 0 && polls < 1000)
        ++polls;
    EXPECT_LT(polls, 1000);
    ASSERT_EQ(ops::ParseI2cMessages(std::vector<std::string>{"w2@0x50", "0x01", "0x00", "r3"}, messages), "");
    const ops::I2cTransferResult result = ops::TransferI2c(master, messages);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.nackMessage, 0u);
    EXPECT_EQ(ops::I2cBytesText(messages[1].data), "0xaa 0xab 0xac");
}

TEST_P(BusJobs, AMissingAcknowledgeNamesTheMessageAndTheByte)
{
    const ops::BusMaster master = Start2();
    std::vector<ops::I2cMessage> messages;
    ASSERT_EQ(ops::ParseI2cMessages(std::vector<std::string>{"w1@0x50", "0", "r1@0x51"}, messages), "");
    const ops::I2cTransferResult result = ops::TransferI2c(master, messages);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.nackMessage, 2u);
    EXPECT_EQ(result.nackByte, 0u); // the address byte
}

INSTANTIATE_TEST_SUITE_P(Buses, BusJobs, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "Timed" : "Instant"; });

TEST_F(OpsBench, AFileLargerThanTheEepromIsRefusedBeforeTheBus)
{
    Start(kBench);
    ops::Eeprom eeprom{ops::BusMaster{Master(0, 2)}, ops::FindEepromType("24c02"), 0x50, {}};
    const std::vector<std::uint8_t> image(257);
    EXPECT_NE(ops::WriteEeprom(eeprom, image), "");
    EXPECT_TRUE(bench::Journal().empty());
}

TEST_F(OpsBench, AJobRefusesToMixItsRepliesWithWordsWaitingFromEarlier)
{
    Start(kBench);
    const ops::MasterRef master = Master(0, 2);
    ASSERT_EQ(ops::WriteControl(master, DALVO_CTRL_LOOPBACK), PLX_STATUS_OK);
    const std::uint32_t word = 0x12345678;
    ASSERT_EQ(ops::WriteFrame(master, {&word, 1}), PLX_STATUS_OK);
    ASSERT_EQ(ops::WriteControl(master, 0), PLX_STATUS_OK);
    const ops::I2cScanResult result = ops::ScanI2c(ops::BusMaster{master});
    EXPECT_NE(result.error.find("holds 1 words from earlier"), std::string::npos) << result.error;
}

TEST_F(OpsBench, AHeldEmitterFifoFailsTheJobWithinItsBound)
{
    Start(kBench);
    const ops::MasterRef master = Master(0, 2);
    ASSERT_EQ(ops::WriteControl(master, DALVO_CTRL_HOLD), PLX_STATUS_OK);
    // The bound follows the clock: at the fastest I2C clock it is short.
    std::uint32_t hz = 0;
    ASSERT_EQ(ops::BusClock(master, frame::CellKind::I2c, 5000000, hz), "");
    ASSERT_EQ(hz, 5000000u);
    const auto start = std::chrono::steady_clock::now();
    const ops::I2cScanResult result = ops::ScanI2c(ops::BusMaster{master});
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_NE(result.error.find("HOLD"), std::string::npos) << result.error;
    EXPECT_GE(waited, ops::StallLimit(hz));
    EXPECT_LT(waited, 10 * ops::StallLimit(hz));
    // A slow clock waits longer than its longest frame takes, twice over.
    EXPECT_GT(ops::StallLimit(1000), 2 * ops::BusTime(254 * 4, 1000));
}

TEST_F(OpsBench, TheTraceOfAJobDrawsItsWaveform)
{
    Start(kBench);
    ops::BusTrace trace;
    const ops::I2cScanResult result = ops::ScanI2c(ops::BusMaster{Master(0, 2), &trace});
    ASSERT_EQ(result.error, "");
    const decode::Waveform wave = decode::WaveformOf(trace.sent, trace.received);
    int acks = 0;
    for (const decode::WaveMark &mark : wave.marks)
        acks += mark.type == decode::WaveMark::Type::Ack && mark.quarter > 0 ? 1 : 0;
    // 0x48 and 0x50 acknowledge their address; 0x50, read, gets the master's NACK.
    EXPECT_EQ(acks, 2);
}

} // namespace

// A host that stalls during an acknowledge poll (preempted, or writing a
// kept state) past the write cycle's limit: the poll sent before the limit
// does not fail the write, the next one finds the EEPROM done.
TEST_F(OpsBench, AnEepromWriteOutlivesAHostThatStallsDuringAPoll)
{
    Start(std::string(kBench) + "+timed");
    ops::Eeprom eeprom{ops::BusMaster{Master(0, 2)}, ops::FindEepromType("24c256"), 0x50, {}};
    // The first write is the page, the second the first poll.
    bench::AfterEmitterWrite(2, [] { std::this_thread::sleep_for(2 * ops::kWriteCycleLimit); });
    const std::vector<std::uint8_t> image{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(ops::WriteEeprom(eeprom, image), "");
    const std::vector<std::string> words{"w2@0x50", "0", "0", "r8"};
    std::vector<ops::I2cMessage> messages;
    ASSERT_EQ(ops::ParseI2cMessages(words, messages), "");
    ASSERT_EQ(ops::TransferI2c(eeprom.master, messages).error, "");
    EXPECT_EQ(messages[1].data, image);
}
