// CardSelectionTest.cpp: the card profiles, and the card and master a face
// selects, with the refusals' texts both faces print.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "devices/DalvoCard.h"
#include "ops/CardSelection.h"
#include "ops/MasterOperations.h"
#include "platform/registers/BridgeRegisters.h"
#include "platform/registers/MasterRegisters.h"
#include "tests/ops/OpsBench.h"

namespace {

using opstest::OpsBench;
using Kind = ops::SelectionRefusal::Kind;

// Every profile's masters have a block each inside the master BAR, none
// overlapping, and fit the tables sized by DALVO_MAX_MASTERS.
TEST(CardProfiles, EachMasterHasItsOwnBlockInsideTheMasterBar)
{
    std::size_t count = 0;
    const DalvoCardProfile *profiles = DalvoCardProfiles(&count);
    ASSERT_GT(count, 0u);
    for (std::size_t i = 0; i < count; ++i) {
        const DalvoCardProfile &profile = profiles[i];
        SCOPED_TRACE(profile.name);
        EXPECT_EQ(DalvoCardProfileOf(profile.vendorId, profile.deviceId), &profile);
        EXPECT_GE(profile.masters, 1);
        EXPECT_LE(profile.masters, DALVO_MAX_MASTERS);
        EXPECT_NE(profile.bridgeBar, profile.masterBar);
        EXPECT_GE(profile.blockStride, regs::master::kTmsWindow + regs::master::kWindowBytes);
        for (int master = 1; master <= profile.masters; ++master) {
            const std::uint32_t block = DalvoCardMasterBlock(&profile, master);
            EXPECT_LE(std::uint64_t(block) + profile.blockStride, profile.masterBarSize) << master;
            if (master > 1) {
                EXPECT_GE(block, DalvoCardMasterBlock(&profile, master - 1) + profile.blockStride) << master;
            }
        }
    }
}

TEST(CardProfiles, ThePlx9030CardIsFoundByItsIdsAndOthersAreNot)
{
    const DalvoCardProfile *plx = DalvoCardProfileOf(0x10B5, 0x9030);
    ASSERT_NE(plx, nullptr);
    EXPECT_EQ(plx->masters, 4);
    EXPECT_EQ(plx->masterBar, 2u);
    EXPECT_EQ(plx->masterBarSize, 0x2000u);
    EXPECT_EQ(plx->bridgeBarSize, 0x80u);
    EXPECT_EQ(DalvoCardMasterBlock(plx, 4), 0x1800u);
    // The register maps the driver and the simulated card use are the profile's.
    EXPECT_EQ(regs::master::Block(4), DalvoCardMasterBlock(plx, 4));
    EXPECT_EQ(regs::master::kBarSize, plx->masterBarSize);
    EXPECT_EQ(regs::bridge::kBarSize, plx->bridgeBarSize);
    for (const auto &[vendor, device] : {std::pair{0x10B5u, 0x9050u}, {0x10B6u, 0x9030u}, {0u, 0u}})
        EXPECT_EQ(DalvoCardProfileOf(vendor, device), nullptr) << std::hex << vendor << ":" << device;
    EXPECT_TRUE(DalvoCardHasMaster(plx, 1));
    EXPECT_TRUE(DalvoCardHasMaster(plx, 4));
    EXPECT_FALSE(DalvoCardHasMaster(plx, 0));
    EXPECT_FALSE(DalvoCardHasMaster(plx, 5));
    EXPECT_FALSE(DalvoCardHasMaster(nullptr, 1));
}

struct SelectionCase {
    const char *name;
    std::optional<CardPosition> position;
    std::int64_t master;
    std::optional<Kind> refusal;
    std::string said; // the refusal as the tool prints it, or the card chosen ("00:0a.0/m4")
    PlxStatus status = PLX_STATUS_OK;
};

void PrintTo(const SelectionCase &c, std::ostream *os) { *os << c.name; }

// Five cards: the second's open fails, the fifth is beyond those opened.
constexpr const char *kFiveCards = "sim:0/0a,0/0b!open,1/02,1/03,2/1f";

class MasterSelection : public OpsBench, public testing::WithParamInterface<SelectionCase> {};

TEST_P(MasterSelection, ChoosesTheCardAndMasterOrSaysWhyNot)
{
    const SelectionCase &c = GetParam();
    Start(kFiveCards);
    const ops::Selection selection = ops::SelectMaster(cards_, c.position, c.master);
    if (c.refusal) {
        ASSERT_TRUE(selection.refusal.has_value());
        EXPECT_EQ(selection.refusal->kind, *c.refusal);
        const bool master = selection.refusal->kind == Kind::MasterNumber;
        EXPECT_EQ(selection.refusal->Said(master ? "-m" : "-s"), c.said);
        EXPECT_EQ(selection.refusal->status, c.status);
        EXPECT_TRUE(Lines().empty()); // a refusal reaches no device
        return;
    }
    ASSERT_FALSE(selection.refusal.has_value()) << selection.refusal->Said("");
    ASSERT_NE(selection.master.master, nullptr);
    std::uint32_t status = 0;
    EXPECT_EQ(ops::ReadStatus(selection.master, status), PLX_STATUS_OK);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.said), std::string::npos) << lines[0];
}

const std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Cases, MasterSelection,
    testing::Values(
        SelectionCase{"master1", CardPosition{0, 0x0A}, 1, {}, "card@00:0A/m1"},
        SelectionCase{"master4", CardPosition{0, 0x0A}, 4, {}, "card@00:0A/m4"},
        SelectionCase{"master4OfAnother", CardPosition{1, 0x03}, 4, {}, "card@01:03/m4"},
        SelectionCase{"master0", CardPosition{0, 0x0A}, 0, Kind::MasterNumber, "-m 0: a card has masters 1 to 4"},
        SelectionCase{"master5", CardPosition{0, 0x0A}, 5, Kind::MasterNumber, "-m 5: a card has masters 1 to 4"},
        SelectionCase{"negative", CardPosition{0, 0x0A}, -1, Kind::MasterNumber,
                      "-m -1: a card has masters 1 to 4"},
        SelectionCase{"huge", CardPosition{0, 0x0A}, kHuge, Kind::MasterNumber,
                      "-m 9223372036854775807: a card has masters 1 to 4"},
        SelectionCase{"noCardThere", CardPosition{3, 0}, 1, Kind::NoCardThere,
                      "-s 03:00.0: no card there (found: 00:0a.0, 00:0b.0, 01:02.0, 01:03.0, 02:1f.0)"},
        SelectionCase{"openFailed", CardPosition{0, 0x0B}, 1, Kind::OpenFailed,
                      "card 00:0b.0 is not open: 0x204 (the card refused to open)", PLX_STATUS_OPEN_FAILED},
        SelectionCase{"beyondThoseOpened", CardPosition{2, 0x1F}, 1, Kind::NotOpened,
                      "card 02:1f.0 is not open: only the first 4 cards found are opened", PLX_STATUS_INVALID_HANDLE},
        // The number is the card's before its open is looked at.
        SelectionCase{"master5BeyondThoseOpened", CardPosition{2, 0x1F}, 5, Kind::MasterNumber,
                      "-m 5: a card has masters 1 to 4"},
        // Without a position, the last card found, as the console selects.
        SelectionCase{"lastFound", std::nullopt, 1, Kind::NotOpened,
                      "card 02:1f.0 is not open: only the first 4 cards found are opened", PLX_STATUS_INVALID_HANDLE}),
    [](const testing::TestParamInfo<SelectionCase> &info) { return std::string(info.param.name); });

class CardSelection : public OpsBench {};

TEST_F(CardSelection, AnEmptyBenchHasNoCardToChoose)
{
    Start("sim:");
    const ops::Selection last = ops::ChooseCard(cards_, std::nullopt);
    ASSERT_TRUE(last.refusal.has_value());
    EXPECT_EQ(last.refusal->kind, Kind::NoCardFound);
    EXPECT_EQ(last.refusal->Said("-s"), "no PLX 9030 card found");
    const ops::Selection there = ops::ChooseCard(cards_, CardPosition{0, 0x0A});
    ASSERT_TRUE(there.refusal.has_value());
    EXPECT_EQ(there.refusal->Said("-s"), "-s 00:0a.0: no card there (found: none)");
}

TEST_F(CardSelection, TheSubjectFollowsTheOperandEachFaceWrites)
{
    Start(kFiveCards);
    const ops::Selection refused = ops::SelectMaster(cards_, CardPosition{0, 0x0A}, 7);
    ASSERT_TRUE(refused.refusal.has_value());
    EXPECT_EQ(refused.refusal->Said("master"), "master 7: a card has masters 1 to 4");
    EXPECT_EQ(refused.refusal->Said(""), "7: a card has masters 1 to 4");
    // A refusal without a subject reads the same whatever the operand.
    const ops::Selection closed = ops::ChooseMaster(cards_, 4, 1);
    ASSERT_TRUE(closed.refusal.has_value());
    EXPECT_EQ(closed.refusal->Said("-s"), closed.refusal->Said(""));
}

TEST_F(CardSelection, TheSetReachesOnlyTheMastersOfTheCardsProfile)
{
    Start("");
    for (std::int64_t number : {std::int64_t(0), std::int64_t(5), kHuge})
        EXPECT_FALSE(cards_.Master(0, number).has_value()) << number;
    EXPECT_EQ(ops::CardMasters(cards_.Record(0)), 4);
    ops::BoardRecord other = cards_.Record(0);
    other.deviceId = 0x9050;
    EXPECT_EQ(ops::CardMasters(other), 0);
}

// With an opener, the card is opened at its first selection and only then:
// a master number the profile refuses opens nothing, a card opened or whose
// open failed is not opened again, and a card beyond those opened never is.
TEST_F(CardSelection, AnOpenerOpensTheCardAtItsFirstSelectionAndOnlyThen)
{
    bench::ResetForTests();
    ASSERT_EQ(bench::Configure(kFiveCards), "");
    cards_.Scan();
    std::vector<std::uint32_t> opened;
    const ops::OpenCard open = [&](std::uint32_t card) {
        opened.push_back(card);
        cards_.Open(card);
    };
    EXPECT_EQ(ops::ChooseMaster(cards_, 2, 5, open).refusal->kind, Kind::MasterNumber);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(ops::ChooseMaster(cards_, 2, 2, open).refusal, std::nullopt);
    EXPECT_EQ(ops::ChooseMaster(cards_, 2, 3, open).refusal, std::nullopt);
    EXPECT_EQ(opened, std::vector<std::uint32_t>{2});
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(ops::ChooseMaster(cards_, 1, 1, open).refusal->kind, Kind::OpenFailed) << pass;
    EXPECT_EQ(ops::ChooseMaster(cards_, 4, 1, open).refusal->kind, Kind::NotOpened);
    EXPECT_EQ(opened, (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(cards_.Handle(0), nullptr); // the other cards stay closed
}

} // namespace
