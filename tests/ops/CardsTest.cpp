// CardsTest.cpp: the cards found and opened as the console opens them: the
// bounds of 32 records and 4 opened cards, the masters' init, a failed open,
// one card opened alone after the scan, and master N of an opened card.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ops/Cards.h"
#include "tests/ops/OpsBench.h"

namespace {

using opstest::OpsBench;

// "sim:" with `count` cards at bus 0 and 1, slots from 0.
std::string BenchOf(int count)
{
    std::string value = "sim:";
    // Bus and slot are written in hex with 32 slots to a bus, so i = 10 gives 0/a and i = 32 gives
    // 1/0. A comma goes before each card but the first, and a count of 0 leaves the bare prefix, a
    // bench without cards.
    for (int i = 0; i < count; ++i) {
        char card[16];
        std::snprintf(card, sizeof card, "%s%x/%x", i == 0 ? "" : ",", i / 32, i % 32);
        value += card;
    }
    return value;
}

// One bench and what the card set must make of it. The two bounds are separate: 33 cards give 32
// records and 4 opened cards.
struct BenchCase {
    const char *name;
    std::string bench;
    std::uint32_t recorded;
    int opened;
};

class CardBounds : public OpsBench, public testing::WithParamInterface<BenchCase> {};

TEST_P(CardBounds, RecordAtMost32AndOpenAtMost4)
{
    const BenchCase &c = GetParam();
    // The bench is configured by hand because Start() clears the journal once the cards are
    // opened, and the calls made by that opening are what this test compares.
    bench::ResetForTests();
    ASSERT_EQ(bench::Configure(c.bench), "");
    bench::EnableJournal(true);
    cards_.Start();

    EXPECT_EQ(cards_.Count(), c.recorded);
    int opened = 0;
    for (std::uint32_t i = 0; i < cards_.Count(); ++i) {
        // Whether an open is tried depends on the index alone: 0 to 3 are tried, and a card
        // recorded from index 4 on stays without a handle.
        EXPECT_EQ(ops::CardSet::OpenTried(i), i < ops::kMaxOpenBoards);
        if (cards_.Handle(i) != nullptr) {
            ++opened;
            EXPECT_EQ(cards_.OpenStatus(i), PLX_STATUS_OK);
        }
    }
    EXPECT_EQ(opened, c.opened);
    // One open and the four masters' init for each card opened, no reset.
    std::vector<std::string> expected;
    // Four opened cards make 4 * (1 + 4) = 20 names. The order counts too: each open is followed
    // by the inits of its own card before the next open.
    for (int i = 0; i < c.opened; ++i) {
        expected.emplace_back("PlxPciDeviceOpen");
        expected.insert(expected.end(), 4, "VizuvaduridInit");
    }
    std::vector<std::string> calls = Functions();
    // The scan's configuration reads are dropped, since they belong to finding the cards and not
    // to opening them. Any other extra call stays in the list and fails the comparison.
    std::erase(calls, "PlxPciConfigRegisterRead");
    EXPECT_EQ(calls, expected);
}

INSTANTIATE_TEST_SUITE_P(Benches, CardBounds,
                         testing::Values(BenchCase{"none", "sim:", 0, 0}, BenchCase{"one", "", 1, 1},
                                         BenchCase{"five", BenchOf(5), 5, 4}, BenchCase{"thirtyTwo", BenchOf(32), 32, 4},
                                         BenchCase{"thirtyThree", BenchOf(33), 32, 4}),
                         [](const testing::TestParamInfo<BenchCase> &info) { return std::string(info.param.name); });

TEST_F(OpsBench, ScanRecordsEachCardWithTheConsolesName)
{
    // The bench names bus 1 first, yet the records come out with bus 0 first, so an index follows
    // the scan and not the configuration text. Slots are hex in both.
    Start("sim:1/03,0/0a");
    ASSERT_EQ(cards_.Count(), 2u);
    EXPECT_STREQ(cards_.Record(0).name, "Slot 0a  Bus 00");
    EXPECT_STREQ(cards_.Record(1).name, "Slot 03  Bus 01");
    EXPECT_EQ(cards_.Record(1).deviceId, 0x9030u);
    EXPECT_EQ(cards_.Record(1).vendorId, 0x10B5u);
    // Find takes the bus, then the slot, and gives the index of the record, or -1 when no recorded
    // card matches.
    EXPECT_EQ(cards_.Find(1, 3), 1);
    EXPECT_EQ(cards_.Find(1, 4), -1);
}

TEST_F(OpsBench, AFailedOpenKeepsItsStatusAndGivesNoMaster)
{
    // The !open suffix makes the open of slot 0a fail. That card keeps index 0, so the second one
    // stays at index 1 and is opened all the same.
    Start("sim:0/0a!open,0/0b");
    EXPECT_EQ(cards_.OpenStatus(0), PLX_STATUS_OPEN_FAILED);
    EXPECT_EQ(cards_.Handle(0), nullptr);
    EXPECT_FALSE(cards_.Master(0, 1).has_value());
    EXPECT_TRUE(cards_.Master(1, 1).has_value());
}

// A user that works on one card scans, then opens that card alone: the
// others get no call at all.
TEST_F(OpsBench, OpenAfterTheScanOpensThatCardAloneAndOnlyOnce)
{
    bench::ResetForTests();
    ASSERT_EQ(bench::Configure(BenchOf(5)), "");
    bench::EnableJournal(true);
    cards_.Scan();
    bench::ClearJournal();

    EXPECT_EQ(cards_.Open(1), PLX_STATUS_OK);
    std::vector<std::string> expected{"PlxPciDeviceOpen"};
    expected.insert(expected.end(), 4, "VizuvaduridInit");
    EXPECT_EQ(Functions(), expected);
    EXPECT_NE(Lines()[0].find("card@00:01"), std::string::npos) << Lines()[0];
    EXPECT_TRUE(cards_.Tried(1));
    EXPECT_TRUE(cards_.Master(1, 4).has_value());
    for (std::uint32_t other : {0u, 2u, 3u}) {
        EXPECT_FALSE(cards_.Tried(other)) << other;
        EXPECT_EQ(cards_.Handle(other), nullptr) << other;
        EXPECT_EQ(cards_.OpenStatus(other), PLX_STATUS_INVALID_HANDLE) << other;
        EXPECT_FALSE(cards_.Master(std::int32_t(other), 1).has_value()) << other;
    }

    // Open already: left as it is. Beyond the first four or the table: not opened.
    bench::ClearJournal();
    EXPECT_EQ(cards_.Open(1), PLX_STATUS_OK);
    EXPECT_EQ(cards_.Open(4), PLX_STATUS_INVALID_HANDLE);
    EXPECT_EQ(cards_.Open(5), PLX_STATUS_INVALID_HANDLE);
    EXPECT_FALSE(cards_.Tried(4));
    EXPECT_TRUE(Functions().empty()) << Lines()[0];
}

// A failed open is tried again (a card another process held may be free
// by then); a new scan forgets the cards opened before.
TEST_F(OpsBench, AFailedOpenIsTriedAgainAndANewScanForgetsTheOpenedCards)
{
    Start("sim:0/0a!open,0/0b");
    EXPECT_TRUE(cards_.Tried(0));
    EXPECT_EQ(cards_.Open(0), PLX_STATUS_OPEN_FAILED);
    EXPECT_EQ(Functions(), std::vector<std::string>{"PlxPciDeviceOpen"});
    EXPECT_EQ(cards_.OpenStatus(0), PLX_STATUS_OPEN_FAILED);

    cards_.Scan();
    EXPECT_EQ(cards_.Count(), 2u);
    for (std::uint32_t card : {0u, 1u}) {
        EXPECT_FALSE(cards_.Tried(card)) << card;
        EXPECT_EQ(cards_.Handle(card), nullptr) << card;
    }
}

TEST_F(OpsBench, MasterNIsThatMastersDescriptorAndOnlyOneToFourExist)
{
    Start();
    // Masters are numbered from 1 but cards from 0, so 0 is refused as a master number and valid
    // as a card index.
    for (int number : {0, -1, 5})
        EXPECT_FALSE(cards_.Master(0, number).has_value()) << number;
    for (int index : {-1, 1, 4})
        EXPECT_FALSE(cards_.Master(index, 1).has_value()) << index;
    for (int number = 1; number <= 4; ++number) {
        bench::ClearJournal();
        std::uint32_t status = 0;
        VizuvaduridStatusRead(Master(0, number).master, &status);
        ASSERT_EQ(Lines().size(), 1u);
        // Searching backwards from position 0 can match at the start only, which makes this a
        // prefix test. The status value after the comma is not compared.
        EXPECT_EQ(Lines()[0].rfind("VizuvaduridStatusRead(card@00:0A/m" + std::to_string(number) + ",", 0), 0u)
            << Lines()[0];
    }
}

TEST_F(OpsBench, TheConsolesStepsTellEachOpenThenResetMaster1AfterTheInit)
{
    bench::ResetForTests();
    ASSERT_EQ(bench::Configure("sim:0/0a,0/0b"), "");
    bench::EnableJournal(true);
    ops::BoardRecord records[ops::kMaxBoards] = {};
    const std::uint32_t count = ops::ScanPciBoards(records);
    // Without the scan's reads, the journal sizes noted by the hook below count from the first
    // open.
    bench::ClearJournal();

    PlxDeviceHandle handles[ops::kMaxOpenBoards] = {};
    // The first index is the master, the second the card.
    MasterDescriptor masters[ops::kMastersPerBoard][ops::kMaxOpenBoards] = {};
    DeviceLocation location{};
    std::vector<std::string> told;
    ops::OpenSteps steps;
    steps.resetMaster1 = true;
    // The hook runs inside OpenCards and writes to told by reference, so told has to live until
    // that call returns.
    steps.opened = [&](std::uint32_t index, const DeviceLocation &opened) {
        // Told after the open, before the init: the journal holds the open only.
        told.push_back(std::to_string(index) + " " + std::to_string(opened.slotNumber) + " " +
                       std::to_string(Functions().size()) + (ops::IsPlx9030(opened) ? " 9030" : ""));
    };
    ops::OpenCards(records, count, location, ops::CardSlots{handles, masters, nullptr}, steps);

    // The third number is the journal's size when the hook ran: 1 after the first open, then 1
    // open + 4 inits + 1 reset + the second open = 7. Slot 0a shows as decimal 10.
    EXPECT_EQ(told, (std::vector<std::string>{"0 10 1 9030", "1 11 7 9030"}));
    EXPECT_EQ(Functions(), (std::vector<std::string>{"PlxPciDeviceOpen", "VizuvaduridInit", "VizuvaduridInit",
                                                     "VizuvaduridInit", "VizuvaduridInit", "VizuvaduridReset",
                                                     "PlxPciDeviceOpen", "VizuvaduridInit", "VizuvaduridInit",
                                                     "VizuvaduridInit", "VizuvaduridInit", "VizuvaduridReset"}));
    EXPECT_EQ(Lines()[5], "VizuvaduridReset(card@00:0A/m1) = 0x200 OK");
    // The one location holds the last card's values.
    EXPECT_EQ(location.slotNumber, 0x0Bu);
    EXPECT_NE(handles[1], nullptr);
}

} // namespace

// A user holding a bench of its own scans and opens that bench's cards; the
// default bench sees none of those calls.
using BenchAccess = ops::PciAccessOf<bench::Bench>;

TEST_F(OpsBench, AScanThroughAnotherBenchsAccessFindsItsCardsAlone)
{
    Start("sim:0/0a");
    std::string error;
    // Declared before the access and the card set that use it, so it is destroyed after both.
    const std::unique_ptr<bench::Bench> other = bench::Bench::Make("sim:1/03,2/04", error);
    ASSERT_NE(other, nullptr) << error;
    other->EnableJournal(true);
    BenchAccess access(*other);
    ops::CardSet cards;
    cards.Start({}, access);

    ASSERT_EQ(cards.Count(), 2u);
    EXPECT_STREQ(cards.Record(0).name, "Slot 03  Bus 01");
    EXPECT_EQ(cards.OpenStatus(1), PLX_STATUS_OK);
    std::uint32_t status = 1;
    // No access is passed here: the descriptor alone leads the call to the bench that opened the
    // card, as the two journals confirm below.
    EXPECT_EQ(VizuvaduridStatusRead(cards.Master(1, 2)->master, &status), PLX_STATUS_OK);
    // The message is evaluated only when the check fails, so the first line is not read from an
    // empty list.
    EXPECT_TRUE(Lines().empty()) << Lines()[0];
    EXPECT_EQ(other->Journal().back().function, "VizuvaduridStatusRead");
}
