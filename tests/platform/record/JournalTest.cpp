// JournalTest.cpp: the in-memory journal of device calls and the callback
// after the k-th emitter FIFO write.
#include <gtest/gtest.h>

#include <vector>

#include "devices/Dalvo.h"
#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"

namespace {

// A fresh default bench with its card opened; the journal starts empty.
struct Opened {
    PlxDeviceHandle handle = nullptr;
    MasterDescriptor m1{};
    // With the journal on, the open and the init below become entries 0 and 1, so a test's own
    // calls start at index 2 unless it clears the journal first.
    explicit Opened(bool journal = true)
    {
        EXPECT_EQ(bench::Configure(""), "");
        bench::ClearJournal();
        bench::EnableJournal(journal);
        DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
        // EXPECT is used because ASSERT returns from the function, which a constructor does not
        // allow. A failed open therefore still goes on to the init.
        EXPECT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
        EXPECT_EQ(VizuvaduridInit(&m1, 1, handle), PLX_STATUS_OK);
    }
};

TEST(Journal, IsOffUntilATestTurnsItOn)
{
    // This read comes before the test has configured the bench or touched the journal switch, so
    // it checks the state the test starts in. The second read checks the explicit off setting.
    PlxPciConfigRegisterRead(0, 0x0A, 0, nullptr);
    EXPECT_TRUE(bench::Journal().empty());
    Opened card(false);
    PlxPciConfigRegisterRead(0, 0x0A, 0, nullptr);
    EXPECT_TRUE(bench::Journal().empty());
}

TEST(Journal, RecordsEachCallWithItsArgumentsByValueAndItsResult)
{
    Opened card;
    // Only two of the three words are passed, so the journal must take the length from the count
    // argument and leave the last 0 out.
    std::uint32_t words[3] = {0x0000ABCD, 0x12, 0};
    EXPECT_EQ(VizuvaduridEmitterFIFOWrite(&card.m1, words, 2), PLX_STATUS_OK);
    words[0] = 0xFFFF; // the journal keeps what was passed
    std::uint8_t bytes[] = {0xA0, 0x00, 0x12};
    std::uint32_t frame[DALVO_FRAME_WORDS];
    const int n = I2ctoDalvo(bytes, frame, 3);
    // A call that fails is recorded too, with its null handle shown as "null".
    EXPECT_EQ(PlxPciBoardReset(nullptr), PLX_STATUS_INVALID_HANDLE);

    const auto journal = bench::Journal();
    // The five are the open, the init, the FIFO write, the conversion and the failed reset. ASSERT
    // stops the test before the indexing below could run past the end.
    ASSERT_EQ(journal.size(), 5u);
    EXPECT_EQ(journal[0].line, "PlxPciDeviceOpen({0x9030, 0x10B5, 0x0, 0xA, \"\"}, card@00:0A) = 0x200 OK");
    EXPECT_EQ(journal[1].line, "VizuvaduridInit(card@00:0A/m1, 0x1, card@00:0A) = 0x200 OK");
    const bench::Call &write = journal[2];
    EXPECT_EQ(write.function, "VizuvaduridEmitterFIFOWrite");
    EXPECT_EQ(write.args, (std::vector<std::string>{"card@00:0A/m1", "[0000ABCD 00000012]", "0x2"}));
    // Only array arguments appear in `arrays`; the count 0x2 is found in `args` alone.
    EXPECT_EQ(write.arrays, (std::vector<std::vector<std::uint32_t>>{{0x0000ABCD, 0x12}}));
    EXPECT_EQ(write.result, PLX_STATUS_OK);
    EXPECT_EQ(journal[3].function, "I2ctoDalvo");
    EXPECT_EQ(journal[3].args[0], "[A0 00 12]");
    EXPECT_EQ(journal[3].result, n);
    ASSERT_EQ(journal[3].arrays.size(), 2u); // the bytes in, the words out
    EXPECT_EQ(journal[3].arrays[0], (std::vector<std::uint32_t>{0xA0, 0x00, 0x12}));
    // The comparison stops at the n words the conversion returned, as the rest of `frame` was
    // never initialised.
    EXPECT_EQ(journal[3].arrays[1], std::vector<std::uint32_t>(frame, frame + n));
    EXPECT_EQ(journal[4].line, "PlxPciBoardReset(null) = 0x202 INVALID_HANDLE");

    // Clearing before switching off makes the last check meaningful: an entry found there could
    // only come from the reset made while the journal was off.
    bench::ClearJournal();
    EXPECT_TRUE(bench::Journal().empty());
    bench::EnableJournal(false);
    PlxPciBoardReset(nullptr);
    EXPECT_TRUE(bench::Journal().empty());
}

TEST(Journal, ShowsOutputsAsTheyStandAfterTheCall)
{
    Opened card;
    // Loopback brings the emitted word back to the receiver, so the FIFO read has one real word to
    // show.
    ASSERT_EQ(VizuvaduridCtrlWrite(&card.m1, DALVO_CTRL_LOOPBACK), PLX_STATUS_OK);
    const std::uint32_t word = 0x1234;
    ASSERT_EQ(VizuvaduridEmitterFIFOWrite(&card.m1, &word, 1), PLX_STATUS_OK);
    std::uint32_t status = 0;
    ASSERT_EQ(VizuvaduridStatusRead(&card.m1, &status), PLX_STATUS_OK);
    std::uint32_t read[DALVO_FIFO_READ_WORDS];
    // Two words are asked for after one was written, so the second shows as FFFFFFFF.
    ASSERT_EQ(VizuvaduridReceiverFIFORead(&card.m1, read, 2), PLX_STATUS_OK);
    PlxStatus configStatus = 0;
    // The status goes in as 0 and the journal shows 0x203, which proves that outputs are rendered
    // after the call.
    PlxPciConfigRegisterRead(0, 0x0B, 0, &configStatus);

    const auto journal = bench::Journal();
    ASSERT_EQ(journal.size(), 7u);
    EXPECT_EQ(journal[4].line, "VizuvaduridStatusRead(card@00:0A/m1, 0x100) = 0x200 OK");
    EXPECT_EQ(journal[5].line, "VizuvaduridReceiverFIFORead(card@00:0A/m1, [00001234 FFFFFFFF], 0x2) = 0x200 OK");
    EXPECT_EQ(journal[6].line, "PlxPciConfigRegisterRead(0x0, 0xB, 0x0, 0x203) = 0xFFFFFFFF");
}

TEST(Journal, KeepsItsLastCallsWithinItsCapacity)
{
    Opened card;
    // Drops the fixture's open and init, so that call i of the loop is also the i-th call
    // recorded.
    bench::ClearJournal();
    const std::size_t extra = 10;
    // The slot argument doubles as a call number. Ten calls too many push out 0 to 9, leaving call
    // 10, with slot 0xA, at the front. The modulo keeps slots within PCI's 0 to 31.
    for (std::size_t i = 0; i < bench::kJournalCapacity + extra; ++i)
        PlxPciConfigRegisterRead(0, std::uint32_t(i % 32), 0, nullptr);
    const auto journal = bench::Journal();
    EXPECT_EQ(journal.size(), bench::kJournalCapacity);
    EXPECT_EQ(bench::JournalDropped(), extra);
    EXPECT_EQ(journal.front().args[1], "0xA"); // call number 10 is the oldest kept
}

TEST(EmitterCallback, RunsOnceRightAfterTheKthWrite)
{
    Opened card;
    int runs = 0;
    // The fixture makes no emitter write, so the count starts with the loop below. Two writes
    // follow the third one, to show that the callback does not run again.
    bench::AfterEmitterWrite(3, [&] {
        ++runs;
        // The callback may call the libraries itself, as the console's Stop does not, but could.
        std::uint32_t status = 0;
        VizuvaduridStatusRead(&card.m1, &status);
    });
    const std::uint32_t word = 0;
    for (int i = 0; i < 5; ++i)
        VizuvaduridEmitterFIFOWrite(&card.m1, &word, 1);
    EXPECT_EQ(runs, 1);
    std::vector<std::string> functions;
    for (const bench::Call &call : bench::Journal())
        functions.push_back(call.function);
    // The status read stands right after the third write: that write was journaled before the
    // callback ran, and the callback's own call was journaled as well.
    const std::vector<std::string> expected{"PlxPciDeviceOpen",
                                            "VizuvaduridInit",
                                            "VizuvaduridEmitterFIFOWrite",
                                            "VizuvaduridEmitterFIFOWrite",
                                            "VizuvaduridEmitterFIFOWrite",
                                            "VizuvaduridStatusRead",
                                            "VizuvaduridEmitterFIFOWrite",
                                            "VizuvaduridEmitterFIFOWrite"};
    EXPECT_EQ(functions, expected);
}

TEST(EmitterCallback, CountsFromWhenItIsSetAndCanSetTheNextOne)
{
    Opened card(false);
    const std::uint32_t word = 0;
    // This write comes before any callback is set and must not count towards one; `writes` starts
    // at 1 to include it.
    VizuvaduridEmitterFIFOWrite(&card.m1, &word, 1);
    std::vector<int> seenAt;
    int writes = 1;
    // A named std::function lets the callback pass itself on. It captures locals by reference, so
    // they must outlive the writes that can trigger it.
    std::function<void()> again = [&] {
        seenAt.push_back(writes);
        if (seenAt.size() < 2)
            bench::AfterEmitterWrite(2, again);
    };
    // Write 2 runs the callback, which asks for two more writes; 3 and 4 follow, so it runs again
    // at 4. Were the write under way counted, that would be 3. It then sets nothing, and writes 5
    // to 7 pass quietly.
    bench::AfterEmitterWrite(1, again);
    for (int i = 0; i < 6; ++i) {
        // Raised before the call, because the callback runs inside it and records the number of
        // the current write.
        ++writes;
        VizuvaduridEmitterFIFOWrite(&card.m1, &word, 1);
    }
    EXPECT_EQ(seenAt, (std::vector<int>{2, 4}));
}

} // namespace
