// JobFailureTest.cpp: what a job hands back when it fails: a refused device
// call by its name and status (the call the bench's journal shows refused),
// whatever job ran it, and a bus that fails with every call answered OK by
// its text alone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ops/Eeprom.h"
#include "ops/I2cDump.h"
#include "ops/I2cGet.h"
#include "ops/I2cScan.h"
#include "ops/I2cSet.h"
#include "ops/I2cTransfer.h"
#include "ops/JtagScan.h"
#include "ops/MasterOperations.h"
#include "ops/RemoteBitbang.h"
#include "ops/Selftest.h"
#include "ops/Xvc.h"
#include "platform/bench/Runtime.h"
#include "platform/registers/MasterRegisters.h"
#include "platform/simcard/SimCard.h"
#include "tests/ops/OpsBench.h"
#include "tests/platform/dalvo/SimCardWindow.h"

namespace {

using opstest::OpsBench;

constexpr const char *kBench = "sim:0/0a+m1:i2c=50:24c02+m1:jtag=4BA00477/4";

// The simulated card, with the accesses of one register of BAR2 refused as
// the operating system refuses an access (IO_ERROR).
class RefusingWindow final : public SimCardWindow {
public:
    RefusingWindow(bench::SimCard &card, std::uint32_t offset) : SimCardWindow(card), m_offset(offset) {}
    PlxStatus Read32(std::uint32_t bar, std::uint32_t offset, std::uint32_t &value) override
    {
        if (Refused(bar, offset))
            return PLX_STATUS_IO_ERROR;
        return SimCardWindow::Read32(bar, offset, value);
    }
    PlxStatus ReadPort32(std::uint32_t bar, std::uint32_t offset, std::span<std::uint32_t> words) override
    {
        if (Refused(bar, offset))
            return PLX_STATUS_IO_ERROR;
        return SimCardWindow::ReadPort32(bar, offset, words);
    }
    PlxStatus Write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) override
    {
        if (Refused(bar, offset))
            return PLX_STATUS_IO_ERROR;
        return SimCardWindow::Write32(bar, offset, value);
    }
    PlxStatus WritePort32(std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> words) override
    {
        if (Refused(bar, offset))
            return PLX_STATUS_IO_ERROR;
        return SimCardWindow::WritePort32(bar, offset, words);
    }

private:
    bool Refused(std::uint32_t bar, std::uint32_t offset) const { return bar == regs::master::kBar && offset == m_offset; }
    std::uint32_t m_offset;
};

class JobFailure : public OpsBench {
protected:
    // Master 1 of the bench, its register at `offset` (of its block)
    // refusing every access from now on.
    ops::BusMaster RefusingMaster(std::uint32_t offset)
    {
        Start(kBench);
        auto *card = dynamic_cast<bench::SimCard *>(bench::Runtime::Get().FindCard(0, 0x0A));
        EXPECT_NE(card, nullptr);
        if (card != nullptr) {
            EXPECT_TRUE(bench::ReplaceWindow(
                0, 0x0A, std::make_unique<RefusingWindow>(*card, regs::master::Block(1) + offset)));
        }
        bench::ClearJournal();
        return ops::BusMaster{Master(0, 1)};
    }

    // The last call of the master library in the journal that did not
    // answer OK: its function and status; "" when every call did.
    static std::pair<std::string, std::int64_t> LastRefused()
    {
        std::pair<std::string, std::int64_t> refused{"", PLX_STATUS_OK};
        for (const bench::Call &call : bench::Journal())
            if (call.result != PLX_STATUS_OK && call.function.rfind("Vizuvadurid", 0) == 0)
                refused = {call.function, call.result};
        return refused;
    }
};

struct JobCase {
    const char *job;
    std::function<ops::Failure(const ops::BusMaster &)> run;
};

std::vector<std::uint8_t> EepromImage()
{
    return std::vector<std::uint8_t>(16, 0x5A);
}

const JobCase kJobs[] = {
    {"i2c-scan", [](const ops::BusMaster &bus) { return ops::ScanI2c(bus).error; }},
    {"i2c-transfer",
     [](const ops::BusMaster &bus) {
         std::vector<ops::I2cMessage> messages;
         const std::vector<std::string> words{"w1@0x50", "0", "r2"};
         EXPECT_EQ(ops::ParseI2cMessages(words, messages), "");
         return ops::TransferI2c(bus, messages).error;
     }},
    {"i2c-get", [](const ops::BusMaster &bus) { return ops::GetI2c(bus, {0x50, 0x10, 'b', 1}).error; }},
    {"i2c-set", [](const ops::BusMaster &bus) { return ops::SetI2c(bus, {0x50, 0x10, {0x42}, 'b'}).error; }},
    {"i2c-dump", [](const ops::BusMaster &bus) { return ops::DumpI2c(bus, {0x50, 'b', 0x00, 0x0F}).error; }},
    {"eeprom read",
     [](const ops::BusMaster &bus) {
         std::vector<std::uint8_t> memory;
         return ops::ReadEeprom({bus, ops::FindEepromType("24c02"), 0x50, {}}, memory);
     }},
    {"eeprom write",
     [](const ops::BusMaster &bus) {
         return ops::WriteEeprom({bus, ops::FindEepromType("24c02"), 0x50, {}}, EepromImage());
     }},
    {"jtag-scan", [](const ops::BusMaster &bus) { return ops::ScanJtag(bus).error; }},
    {"remote_bitbang",
     [](const ops::BusMaster &bus) {
         ops::RemoteBitbang bitbang(bus);
         std::string replies;
         bitbang.Feed("04R", replies);
         EXPECT_FALSE(bitbang.Flush(replies));
         return bitbang.Error();
     }},
    {"xvc",
     [](const ops::BusMaster &bus) {
         ops::Xvc xvc(bus);
         std::string replies;
         const std::string shift("shift:\x08\x00\x00\x00\x00\xA5", 12);
         EXPECT_EQ(xvc.Feed(shift, replies).stop, ops::Xvc::Stop::Failed);
         return xvc.Error();
     }},
};

// Every job that reads replies meets the refused receiver read and hands
// it back as that call and its status, worded as the tool prints it.
TEST_F(JobFailure, ARefusedCallIsHandedBackByNameAndStatusWhicheverJobRanIt)
{
    const std::string text = std::string("VizuvaduridReceiverFIFORead answered ") + PlxStatusText(PLX_STATUS_IO_ERROR);
    for (const JobCase &c : kJobs) {
        SCOPED_TRACE(c.job);
        const ops::Failure failure = c.run(RefusingMaster(regs::master::kReceiverPort));
        EXPECT_TRUE(failure.Refused());
        EXPECT_EQ(failure.call, "VizuvaduridReceiverFIFORead");
        EXPECT_EQ(failure.status, PLX_STATUS_IO_ERROR);
        EXPECT_EQ(failure.text, text);
        EXPECT_EQ(LastRefused(), std::make_pair(failure.call, std::int64_t(failure.status)));
    }
}

TEST_F(JobFailure, ARefusedStatusReadIsTheStatusReadsFailure)
{
    const ops::Failure failure = ops::ScanI2c(RefusingMaster(regs::master::kStatus)).error;
    EXPECT_EQ(failure.call, "VizuvaduridStatusRead");
    EXPECT_EQ(failure.status, PLX_STATUS_IO_ERROR);
    EXPECT_EQ(LastRefused(), std::make_pair(failure.call, std::int64_t(failure.status)));
}

// A failure with every call answered OK carries its text alone, even one
// worded like a refused call's.
TEST_F(JobFailure, ABusFailureCarriesNoCallAndNoStatus)
{
    Start(kBench);
    const ops::MasterRef master = Master(0, 1);
    ASSERT_EQ(ops::WriteControl(master, DALVO_CTRL_LOOPBACK), PLX_STATUS_OK);
    const std::uint32_t word = 0x12345678;
    ASSERT_EQ(ops::WriteFrame(master, {&word, 1}), PLX_STATUS_OK);
    ASSERT_EQ(ops::WriteControl(master, 0), PLX_STATUS_OK);
    const ops::Failure failure = ops::ScanI2c(ops::BusMaster{master}).error;
    EXPECT_TRUE(bool(failure));
    EXPECT_FALSE(failure.Refused());
    EXPECT_EQ(failure.call, "");
    EXPECT_EQ(failure.status, PLX_STATUS_OK);
    EXPECT_NE(failure.text.find("words from earlier"), std::string::npos) << failure.text;
    EXPECT_FALSE(failure.stalled);

    const ops::Failure worded = ops::BusFailure("VizuvaduridStatusRead answered the card no longer answers");
    EXPECT_FALSE(worded.Refused());
    EXPECT_EQ(worded.call, "");
}

TEST_F(JobFailure, APrefixKeepsTheCallAndStatus)
{
    const ops::Failure failure = ops::Prefixed("settck: ", ops::CallFailure("VizuvaduridBusClock", PLX_STATUS_CARD_GONE));
    EXPECT_EQ(failure.call, "VizuvaduridBusClock");
    EXPECT_EQ(failure.status, PLX_STATUS_CARD_GONE);
    EXPECT_EQ(failure.text, std::string("settck: VizuvaduridBusClock answered ") + PlxStatusText(PLX_STATUS_CARD_GONE));
}

// The self-test's steps that a refused call fails name it, the text as the
// checklist prints it; its other steps carry none.
TEST_F(JobFailure, ASelftestStepFailedByARefusedCallNamesIt)
{
    Start(kBench);
    ASSERT_TRUE(bench::InjectFault(0, 0x0A, "reset"));
    const ops::Checklist list = ops::SelfTestCard(cards_, 0);
    ASSERT_FALSE(list.steps.empty());
    const ops::CheckStep &reset = list.steps.front();
    EXPECT_EQ(reset.verdict, ops::Verdict::Fail);
    EXPECT_EQ(reset.failure.call, "PlxPciBoardReset");
    EXPECT_EQ(reset.failure.status, PLX_STATUS_IO_ERROR);
    EXPECT_EQ(reset.failure.text, reset.found);
    EXPECT_EQ(reset.found, std::string("PlxPciBoardReset answers ") + PlxStatusText(PLX_STATUS_IO_ERROR));
}

// The loopback's frame write refused: the call is named, and the checklist
// says what it always said of it.
TEST_F(JobFailure, ASelftestLoopbackWithItsFrameRefusedNamesTheWrite)
{
    RefusingMaster(regs::master::kEmitterPort);
    const ops::Checklist list = ops::SelfTestCard(cards_, 0);
    const ops::CheckStep *loopback = nullptr;
    for (const ops::CheckStep &step : list.steps)
        if (step.name == "m1 loopback")
            loopback = &step;
    ASSERT_NE(loopback, nullptr);
    EXPECT_EQ(loopback->verdict, ops::Verdict::Fail);
    EXPECT_EQ(loopback->failure.call, "VizuvaduridEmitterFIFOWrite");
    EXPECT_EQ(loopback->failure.status, PLX_STATUS_IO_ERROR);
    EXPECT_EQ(loopback->found, std::string("the frame's write or STATUS answers ") + PlxStatusText(PLX_STATUS_IO_ERROR));
    for (const ops::CheckStep &step : list.steps)
        if (step.verdict != ops::Verdict::Fail) {
            EXPECT_FALSE(step.failure.Refused()) << step.name;
        }
}

} // namespace
