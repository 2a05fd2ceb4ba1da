// BoardDiscoveryTest.cpp: the PCI scan and the combo fill of the start-up,
// on simulated benches.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "board/Boards.h"
#include "dialog/ControlIds.h"
#include "tests/board/BoardDialogFixture.h"

namespace {

using BoardDiscovery = BoardDialogTest;

// Checks which cards the start-up scan records, how they are named and how they reach the board
// list. The dialog tests hand Start a bench string and then compare the global board table, the
// combo box and the journal of library calls. The table keeps the scan order while the combo box
// sorts by name, so a card can have a different index in each. One test leaves the dialog out and
// calls ScanPciBoards on a table of its own.
TEST_F(BoardDiscovery, ReadsRegisterZeroOfBuses0To3BusMajor)
{
    Start("sim:0/0a");
    const std::vector<bench::Call> reads = Calls("PlxPciConfigRegisterRead");
    // Four buses of 32 slots make 128 reads, slots running fastest: read 42 must be for bus 42 /
    // 32 = 1 and slot 42 % 32 = 10, printed as 0x1 and 0xA.
    ASSERT_EQ(reads.size(), 4u * 32u);
    for (std::size_t i = 0; i < reads.size(); ++i) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "PlxPciConfigRegisterRead(0x%zX, 0x%zX, 0x0, ", i / 32, i % 32);
        EXPECT_TRUE(reads[i].line.starts_with(expected)) << reads[i].line;
    }
}

TEST_F(BoardDiscovery, TwoCardsAreRecordedInBusOrderAndListedSorted)
{
    // The bench names bus 1 first, so the recorded order cannot simply be that of the bench
    // string.
    Start("sim:1/03,0/0a");

    ASSERT_EQ(g_boardCount, 2u);
    EXPECT_STREQ(g_boards[0].name, "Slot 0a  Bus 00");
    EXPECT_EQ(g_boards[0].busNumber, 0u);
    EXPECT_EQ(g_boards[0].slotNumber, 0x0Au);
    EXPECT_STREQ(g_boards[1].name, "Slot 03  Bus 01");
    EXPECT_EQ(g_boards[1].busNumber, 1u);
    EXPECT_EQ(g_boards[1].slotNumber, 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(g_boards[i].deviceId, 0x9030u);
        EXPECT_EQ(g_boards[i].vendorId, 0x10B5u);
    }

    EXPECT_EQ(ComboEntries(), (std::vector<std::string>{"Slot 03  Bus 01", "Slot 0a  Bus 00"}));
    // The last card found is the one selected, although the list shows it first.
    EXPECT_EQ(Combo()->currentIndex(), 0);
    EXPECT_EQ(dialog_->m_boardName, "Slot 03  Bus 01");
    // Record 1 of the table is row 0 of the list, since "Slot 03" sorts before "Slot 0a"; the two
    // indices are not interchangeable.
    EXPECT_EQ(g_selectedBoard, 1);
    EXPECT_EQ(g_boardConfig.location.busNumber, 1u);
    EXPECT_EQ(g_boardConfig.location.slotNumber, 3u);
}

// A card on bus 4 is not the console's: it is said once on stderr, and the
// list stays as the scan of buses 0-3 makes it.
TEST_F(BoardDiscovery, ACardOutsideTheScanIsSaidOnStderrAndNotListed)
{
    // The capture has to begin before Start, because the message is written during start-up.
    testing::internal::CaptureStderr();
    Start("sim:0/0a,4/01");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ComboEntries(), std::vector<std::string>{"Slot 0a  Bus 00"});
    const std::string said = "card 0000:04:01.0 (10b5:9030) is not listed: the console scans function 0 of domain "
                             "0000 on buses 00-03, and it is at bus 04, above 03\n";
    ASSERT_NE(err.find(said), std::string::npos) << err;
    // The first and the last match at one offset mean that the text occurs exactly once.
    EXPECT_EQ(err.find(said), err.rfind(said)) << err;
}

// A bench with a single card, and the name that this card must get in the table, the list and the
// dialog.
struct NameCase {
    const char *bench;
    const char *name;
};

class BoardName : public BoardDialogTest, public testing::WithParamInterface<NameCase> {};

TEST_P(BoardName, SlotThenBusInLowerCaseHex)
{
    Start(GetParam().bench);
    ASSERT_EQ(g_boardCount, 1u);
    EXPECT_STREQ(g_boards[0].name, GetParam().name);
    EXPECT_EQ(ComboEntries(), std::vector<std::string>{GetParam().name});
    EXPECT_EQ(dialog_->m_boardName, GetParam().name);
}

// The bench may write a slot in upper case, but the name stays in lower case: 1B gives "Slot 1b".
// Position 0/00 checks that zeros keep both digits.
INSTANTIATE_TEST_SUITE_P(Positions, BoardName, testing::Values(
    NameCase{"sim:2/1f", "Slot 1f  Bus 02"},
    NameCase{"sim:3/1B", "Slot 1b  Bus 03"},
    NameCase{"sim:0/00", "Slot 00  Bus 00"},
    NameCase{"sim:1/0c", "Slot 0c  Bus 01"}),
    [](const auto &info) { return CaseName(info.param.bench); });

// The parameter is a bench without a card that the scan accepts; the dialog must still start.
class BoardNotFound : public BoardDialogTest, public testing::WithParamInterface<const char *> {};

TEST_P(BoardNotFound, StartsWithoutBoard)
{
    Start(GetParam());
    EXPECT_EQ(g_boardCount, 0u);
    EXPECT_EQ(Combo()->count(), 0);
    EXPECT_EQ(Text(ids::kResetBoard), "No Vizuvadurid board found.");
    // Without a recorded card, start-up must not go on to open or initialise one.
    EXPECT_TRUE(Calls("PlxPciDeviceOpen").empty());
    EXPECT_TRUE(Calls("VizuvaduridInit").empty());
}

// Three ways to find nothing: no card, a bus above 3, and a wrong identity. The last bench swaps
// vendor and device, which a comparison that mixes up the two would accept.
INSTANTIATE_TEST_SUITE_P(Benches, BoardNotFound, testing::Values(
    "sim:",
    "sim:4/00",
    "sim:ff/1f",
    "sim:0/0a@10b5:9050", // another PLX bridge
    "sim:0/0a@10b6:9030", // another vendor
    "sim:0/0a@9030:10b5"),
    [](const auto &info) { return CaseName(info.param); });

TEST_F(BoardDiscovery, CardBeyondBus3IsNotFoundBesideOneThatIs)
{
    // Bus 4 is out of range and 0/05 has another device id. What remains is slot 1f of bus 3, the
    // very last position that the scan reads.
    Start("sim:4/00,3/1f,0/05@10b5:9054");
    ASSERT_EQ(g_boardCount, 1u);
    EXPECT_STREQ(g_boards[0].name, "Slot 1f  Bus 03");
}

TEST_F(BoardDiscovery, ThirtyThirdCardIsNotRecorded)
{
    std::vector<std::pair<int, int>> cards;
    for (int slot = 0; slot < 32; ++slot)
        cards.emplace_back(0, slot);
    // The 32 slots of bus 0 fill the table, so this card, the next one in scan order, is the first
    // without room.
    cards.emplace_back(1, 0);
    Start(BenchOf(cards));

    ASSERT_EQ(g_boardCount, 32u);
    EXPECT_STREQ(g_boards[31].name, "Slot 1f  Bus 00");
    EXPECT_EQ(Combo()->count(), 32);
    EXPECT_EQ(Combo()->findText("Slot 00  Bus 01"), -1);
    // The last card recorded is the one selected; only four are opened.
    EXPECT_EQ(dialog_->m_boardName, "Slot 1f  Bus 00");
    EXPECT_EQ(g_selectedBoard, 31);
    EXPECT_EQ(Calls("PlxPciDeviceOpen").size(), 4u);
}

TEST_F(BoardDiscovery, ScanFillsTheGivenTableAndReturnsItsCount)
{
    ASSERT_EQ(bench::Configure("sim:0/01,2/1f@10b5:9050,3/02"), "");
    BoardRecord table[kMaxBoards];
    // The fill marks memory that nobody has written; a third record stored by mistake would show
    // in table[2].
    std::memset(table, 0x5A, sizeof table);
    // The 9050 between the two cards leaves no gap: the card on bus 3 becomes record 1.
    ASSERT_EQ(ScanPciBoards(table), 2);
    EXPECT_STREQ(table[0].name, "Slot 01  Bus 00");
    EXPECT_STREQ(table[1].name, "Slot 02  Bus 03");
    EXPECT_EQ(table[1].busNumber, 3u);
    EXPECT_EQ(table[1].slotNumber, 2u);
    // It touches nothing else: not the board table, not entries past its count.
    EXPECT_EQ(g_boardCount, 0u);
    EXPECT_EQ(g_boards[0].name[0], '\0');
    EXPECT_EQ(static_cast<unsigned char>(table[2].name[0]), 0x5A);
}

// A machine as `lspci -xxx` writes it: two 9030 cards, another PLX bridge,
// the host bridge.
TEST_F(BoardDiscovery, ADumpedMachineListsItsTwo9030Cards)
{
    // The process id in the name keeps test processes that run at the same time from sharing one
    // dump.
    const std::filesystem::path dump =
        std::filesystem::temp_directory_path() / ("mastertest-board-lspci-" + std::to_string(::getpid()) + ".txt");
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // Start reads it.
    std::ofstream(dump) << "00:00.0 Host bridge: Intel Corporation 440FX - 82441FX PMC [Natoma] (rev 02)\n"
                           "00: 86 80 37 12 06 00 00 00 02 00 00 06 00 00 00 00\n"
                           "\n"
                           "00:0a.0 Bridge: PLX Technology, Inc. PCI9030 32-bit 33MHz PCI <-> IOBus Bridge\n"
                           "00: b5 10 30 90 03 00 80 02 01 00 80 06 00 00 00 00\n"
                           "\n"
                           "01:04.0 Bridge: PLX Technology, Inc. PCI9050 Target PCI Interface Chip\n"
                           "00: b5 10 50 90 03 00 80 02 01 00 80 06 00 00 00 00\n"
                           "\n"
                           "02:1c.0 Bridge: PLX Technology, Inc. PCI9030 32-bit 33MHz PCI <-> IOBus Bridge\n"
                           "00: b5 10 30 90 03 00 80 02 01 00 80 06 00 00 00 00\n";
    Start("dump:" + dump.string());
    // Removed ahead of the first ASSERT, so a failing check leaves no file behind.
    std::filesystem::remove(dump);

    ASSERT_EQ(g_boardCount, 2u);
    EXPECT_STREQ(g_boards[0].name, "Slot 0a  Bus 00");
    EXPECT_STREQ(g_boards[1].name, "Slot 1c  Bus 02");
    EXPECT_EQ(ComboEntries(), (std::vector<std::string>{"Slot 0a  Bus 00", "Slot 1c  Bus 02"}));
    EXPECT_EQ(Calls("PlxPciDeviceOpen").size(), 2u);
}

} // namespace
