// BoardSelectionTest.cpp: choosing a card in the board combo box, the memory
// map each close-up refills, and the reset of the selected card.
#include <QTest>

#include <cstring>

#include "board/Boards.h"
#include "dialog/ControlIds.h"
#include "tests/board/BoardDialogFixture.h"
#include "tests/board/MemoryMapExpectations.h"

namespace {

using BoardSelection = BoardDialogTest;


// Follows the selected card through start-up, the closing of the drop-down list and a reset. The
// state in question is g_selectedBoard, the global configuration record with its location and
// memory map, and the board name in the dialog. Start selects the card recorded last; after that
// it is the close-up of the list that selects, not a change of the combo box text. Where a test
// checks journal lines, it first clears those of the steps before.
void ExpectLocation(std::uint32_t bus, std::uint32_t slot)
{
    const DeviceLocation &location = g_boardConfig.location;
    EXPECT_EQ(location.deviceId, 0x9030u);
    EXPECT_EQ(location.vendorId, 0x10B5u);
    EXPECT_EQ(location.busNumber, bus);
    EXPECT_EQ(location.slotNumber, slot);
    EXPECT_STREQ(location.serialNumber, "");
}

TEST_F(BoardSelection, StartSelectsThePlx9030AndFillsItsMap)
{
    Start("sim:1/0a");
    EXPECT_EQ(g_selectedBoard, 0);
    ExpectLocation(1, 0x0A);
    ExpectPlx9030Map(g_boardConfig);
}

TEST_F(BoardSelection, CloseUpWithoutChangeSelectsTheSameCardAndRefillsItsMap)
{
    Start("sim:0/0a,1/03");
    // Spoils two map values and the serial number, so the checks below hold only if the close-up
    // writes them again even though the card stays the same.
    g_boardConfig.fifoRead = 0x1A0;
    g_boardConfig.plxRegBase = 0;
    std::strcpy(g_boardConfig.location.serialNumber, "stale");
    // Start-up makes library calls of its own; with those gone, an empty journal shows that the
    // close-up made none.
    bench::ClearJournal();

    OpenAndCloseList();

    EXPECT_EQ(g_selectedBoard, 1);
    EXPECT_EQ(dialog_->m_boardName, "Slot 03  Bus 01");
    ExpectLocation(1, 3);
    ExpectPlx9030Map(g_boardConfig);
    // Selecting opens, initialises and resets nothing.
    EXPECT_TRUE(Lines().empty()) << testing::PrintToString(Lines());
}

TEST_F(BoardSelection, CloseUpWithChangeSelectsTheChosenCard)
{
    Start("sim:0/0a,1/03");
    // This entry is row 1 of the sorted list but record 0 of the table, so a selection that used
    // the row as the index would take the wrong card.
    ChooseInList("Slot 0a  Bus 00");

    EXPECT_EQ(dialog_->m_boardName, "Slot 0a  Bus 00");
    EXPECT_EQ(g_selectedBoard, 0);
    ExpectLocation(0, 0x0A);
    ExpectPlx9030Map(g_boardConfig);

    const std::optional<OpenCard> card = SelectedOpenCard();
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->handle, g_boardHandles[0]);
    // Handles and masters share the card's index: record 0 goes with g_boardHandles[0] and the
    // first row of g_masters.
    EXPECT_EQ(card->master1, &g_masters[0][0]);
    bench::ClearJournal();
    dialog_->OnResetBoard();
    // The reset has to reach the newly chosen card, and no other call may come with it.
    EXPECT_EQ(Lines(), std::vector<std::string>{"PlxPciBoardReset(card@00:0A) = 0x200 OK"});
}

TEST_F(BoardSelection, KeyboardChangeWithTheListClosedSelectsNothing)
{
    Start("sim:0/0a,1/03");
    QComboBox *combo = Combo();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    // Makes sure that the key did change the entry shown; otherwise the unchanged selection below
    // would prove nothing.
    ASSERT_EQ(combo->currentText(), "Slot 0a  Bus 00");

    EXPECT_EQ(g_selectedBoard, 1);
    EXPECT_EQ(dialog_->m_boardName, "Slot 03  Bus 01");
    ExpectLocation(1, 3);
    bench::ClearJournal();
    dialog_->OnResetBoard();
    EXPECT_EQ(Lines(), std::vector<std::string>{"PlxPciBoardReset(card@01:03) = 0x200 OK"});

    // The next close-up takes what the combo box shows.
    OpenAndCloseList();
    EXPECT_EQ(g_selectedBoard, 0);
    ExpectLocation(0, 0x0A);
}

TEST_F(BoardSelection, CloseUpWithAnInvalidLoopCounterSearchesWithThePreviousName)
{
    Start("sim:0/0a,1/03");
    QComboBox *combo = Combo();
    QTest::keyClick(combo, Qt::Key_Down); // shows "Slot 0a  Bus 00"
    // With a loop counter that is no number, the close-up reports the error and leaves m_boardName
    // as it was. The search then finds record 1 again, although the combo box shows the name of
    // record 0.
    dialog_->GetDlgItem(ids::kLoopCount).SetWindowText("abc");
    // Forgets earlier message boxes, so the comparison below sees only what the close-up shows.
    boxes_.Clear();

    OpenAndCloseList();

    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(dialog_->m_boardName, "Slot 03  Bus 01");
    EXPECT_EQ(g_selectedBoard, 1);
    ExpectPlx9030Map(g_boardConfig);
}

TEST_F(BoardSelection, NoCardCloseUpStoresTheOtherDeviceColumn)
{
    Start("sim:");
    // A click drops the empty list down; it closes at once.
    QTest::mouseClick(dialog_->GetDlgItem(1096).Widget(), Qt::LeftButton);

    EXPECT_EQ(dialog_->m_boardName, "");
    // The index is 0 even with an empty table, so it does not tell by itself whether a card was
    // found.
    EXPECT_EQ(g_selectedBoard, 0);
    const DeviceLocation &location = g_boardConfig.location;
    EXPECT_EQ(location.deviceId, 0u);
    EXPECT_EQ(location.vendorId, 0u);
    EXPECT_EQ(location.busNumber, 0u);
    EXPECT_EQ(location.slotNumber, 0u);
    // Device id 0 is not 0x9030, so the map comes from the other-device column, here with the
    // seven entered values at zero.
    ExpectOtherDeviceMap(g_boardConfig, {0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(CallsWithoutCard().empty());
}

TEST_F(BoardSelection, SelectedOpenCardGivesNothingOutsideTheOpenCards)
{
    Start("sim:0/0a");
    // With one card open only index 0 is good. The values lie below the table, just past the open
    // card, past the four cards that can be opened, on the last record of the table, and far
    // beyond it.
    for (std::int32_t index : {-1, 1, 4, 31, 1000}) {
        g_selectedBoard = index;
        EXPECT_FALSE(SelectedOpenCard().has_value()) << index;
    }
    // Back on the valid index the same call succeeds, so the refusals came from the index alone.
    g_selectedBoard = 0;
    EXPECT_TRUE(SelectedOpenCard().has_value());
}

} // namespace
