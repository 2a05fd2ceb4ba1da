// BenchesTest.cpp: several benches in one process: each made from its own
// MASTERTEST_BENCH value, its cards opened through it, and every C call
// taking one of its handles reaching that bench alone: its cards, its
// journal, its observer, its callback. A handle of a bench that is gone is
// refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/Dalvo.h"
#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"

namespace {

// A bench of its own with the card at 00:0A opened and master 1 ready; the
// journal on.
struct OwnBench {
    std::unique_ptr<bench::Bench> bench;
    PlxDeviceHandle handle = nullptr;
    MasterDescriptor m1{};

    explicit OwnBench(std::string_view value = "sim:0/0a")
    {
        std::string error;
        bench = bench::Bench::Make(value, error);
        EXPECT_TRUE(bench) << error;
        bench->EnableJournal(true);
        DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
        EXPECT_EQ(bench->Open(&location, &handle), PLX_STATUS_OK);
        EXPECT_EQ(VizuvaduridInit(&m1, 1, handle), PLX_STATUS_OK);
    }

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const bench::Call &call : bench->Journal())
            lines.push_back(call.line);
        return lines;
    }
};

class Benches : public ::testing::Test {
protected:
    void SetUp() override
    {
        bench::ResetForTests();
        bench::EnableJournal(true);
    }
};

TEST_F(Benches, EachSeesOnlyTheCallsMadeThroughItsOwnHandles)
{
    OwnBench a;
    OwnBench b;
    EXPECT_NE(a.handle, b.handle);

    const std::uint32_t frame[] = {0x1C0001A0, 0x000000FF};
    EXPECT_EQ(VizuvaduridCtrlWrite(&a.m1, DALVO_CTRL_LOOPBACK), PLX_STATUS_OK);
    EXPECT_EQ(VizuvaduridEmitterFIFOWrite(&a.m1, frame, 2), PLX_STATUS_OK);
    EXPECT_EQ(VizuvaduridCtrlWrite(&b.m1, DALVO_CTRL_HOLD), PLX_STATUS_OK);
    EXPECT_EQ(PlxPciBoardReset(b.handle), PLX_STATUS_OK);

    EXPECT_EQ(a.Lines(), (std::vector<std::string>{
                             "PlxPciDeviceOpen({0x9030, 0x10B5, 0x0, 0xA, \"\"}, card@00:0A) = 0x200 OK",
                             "VizuvaduridInit(card@00:0A/m1, 0x1, card@00:0A) = 0x200 OK",
                             "VizuvaduridCtrlWrite(card@00:0A/m1, 0x1) = 0x200 OK",
                             "VizuvaduridEmitterFIFOWrite(card@00:0A/m1, [1C0001A0 000000FF], 0x2) = 0x200 OK",
                         }));
    EXPECT_EQ(b.Lines(), (std::vector<std::string>{
                             "PlxPciDeviceOpen({0x9030, 0x10B5, 0x0, 0xA, \"\"}, card@00:0A) = 0x200 OK",
                             "VizuvaduridInit(card@00:0A/m1, 0x1, card@00:0A) = 0x200 OK",
                             "VizuvaduridCtrlWrite(card@00:0A/m1, 0x2) = 0x200 OK",
                             "PlxPciBoardReset(card@00:0A) = 0x200 OK",
                         }));
    // The default bench saw none of it, and its own card none of the writes.
    EXPECT_TRUE(bench::Journal().empty());
    EXPECT_EQ(bench::InspectMaster(0, 0x0A, 1)->control, 0u);

    // Each card holds what was written to it: A's loopback brought the
    // frame back, B's master holds its frames.
    EXPECT_EQ(a.bench->InspectMaster(0, 0x0A, 1)->control, DALVO_CTRL_LOOPBACK);
    std::uint32_t words[2] = {};
    EXPECT_EQ(VizuvaduridReceiverFIFORead(&a.m1, words, 2), PLX_STATUS_OK);
    EXPECT_EQ(words[0], 0x1C0001A0u);
    EXPECT_EQ(VizuvaduridReceiverFIFORead(&b.m1, words, 2), PLX_STATUS_OK);
    EXPECT_EQ(words[0], DALVO_FIFO_EMPTY_WORD);
}

TEST_F(Benches, TheirCardsAreTheirOwnAndTheDefaultBenchKeepsItsOwn)
{
    OwnBench other("sim:0/0a,1/02@10b5:9050");
    PlxStatus status = 0;
    EXPECT_EQ(other.bench->ConfigRead(1, 0x02, 0, &status), 0x905010B5u);
    EXPECT_EQ(status, PLX_STATUS_OK);
    // The C function reads the default bench, which has no such card.
    EXPECT_EQ(PlxPciConfigRegisterRead(1, 0x02, 0, &status), 0xFFFFFFFFu);
    EXPECT_EQ(status, PLX_STATUS_NO_DEVICE);
    EXPECT_EQ(bench::Journal().size(), 1u);
    EXPECT_EQ(other.bench->Journal().size(), 3u);

    // Configuring the default bench leaves the other's handles working.
    EXPECT_EQ(bench::Configure("sim:"), "");
    std::uint32_t value = 0;
    EXPECT_EQ(PlxBarRead32(other.handle, 2, 0x200, &value), PLX_STATUS_OK);
}

TEST_F(Benches, EachHasItsOwnObserverAndCallback)
{
    OwnBench a;
    OwnBench b;
    std::vector<std::string> seenByA;
    a.bench->SetObserver([](const char *line, void *context) { static_cast<std::vector<std::string> *>(context)->push_back(line); },
                         &seenByA);
    int callbacks = 0;
    b.bench->AfterEmitterWrite(1, [&] { ++callbacks; });

    const std::uint32_t frame[] = {0};
    EXPECT_EQ(VizuvaduridEmitterFIFOWrite(&a.m1, frame, 1), PLX_STATUS_OK);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(seenByA, (std::vector<std::string>{"VizuvaduridEmitterFIFOWrite(card@00:0A/m1, [00000000], 0x1) = 0x200 OK"}));
    EXPECT_EQ(VizuvaduridEmitterFIFOWrite(&b.m1, frame, 1), PLX_STATUS_OK);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(seenByA.size(), 1u);
}

TEST_F(Benches, AHandleOfABenchThatIsGoneIsRefused)
{
    auto gone = std::make_unique<OwnBench>();
    const PlxDeviceHandle handle = gone->handle;
    MasterDescriptor m1 = gone->m1;
    gone.reset();

    std::uint32_t value = 0;
    EXPECT_EQ(PlxBarRead32(handle, 2, 0x200, &value), PLX_STATUS_INVALID_HANDLE);
    EXPECT_EQ(PlxPciBoardReset(handle), PLX_STATUS_INVALID_HANDLE);
    std::uint32_t status = 0;
    EXPECT_EQ(VizuvaduridStatusRead(&m1, &status), PLX_STATUS_NOT_INITIALISED);
    // The refusals are the default bench's to record.
    const auto journal = bench::Journal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].function, "PlxPciBoardReset");
    EXPECT_EQ(journal[1].line, "VizuvaduridStatusRead(uninitialised, 0x0) = 0x205 NOT_INITIALISED");
}

TEST_F(Benches, AMalformedValueMakesNoBench)
{
    std::string error;
    EXPECT_EQ(bench::Bench::Make("sim:0/99", error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(bench::Bench::Make("nowhere", error), nullptr);
    EXPECT_EQ(error, "unknown bench \"nowhere\"");
}

} // namespace
