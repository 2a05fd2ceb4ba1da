// Boards.h: the cards found on the PCI buses, their handles and master
// descriptors, the selected card and its memory map. The scan, the open and
// the master they give are the operations core's (ops/Cards.h); these are
// the console's globals they fill.
//
// The code: the board table, the handles and the descriptors in
// BoardStartup.cpp, the selection and SelectedOpenCard in
// BoardSelection.cpp, the reset for tests in BoardStateReset.cpp.
#pragma once

#include <cstdint>
#include <optional>

#include "board/MemoryMap.h"
#include "devices/Dalvo.h"
#include "devices/PlxApi.h"
#include "ops/Cards.h"
#include "ops/PciIds.h"

using ops::BoardRecord;
using ops::kMaxBoards;
using ops::kMaxOpenBoards;
using ops::kMastersPerBoard;
using ops::ScanPciBoards;
using ops::SetLocation;

// Says on stderr, one line a card, each PLX 9030 card that the scan does
// not look at (another domain, a bus above 3, a function other than 0), so
// that the operator knows why it is not in the list.
void TellCardsOutsideScan();

extern BoardRecord g_boards[kMaxBoards];
extern std::uint32_t g_boardCount;
// Entry i is set when card i opens and never changes afterwards.
extern PlxDeviceHandle g_boardHandles[kMaxOpenBoards];
// g_masters[m - 1][i]: master m of board i.
extern MasterDescriptor g_masters[kMastersPerBoard][kMaxOpenBoards];
// Board index of the selected card; changed only by OnCloseupBoardCombo.
extern std::int32_t g_selectedBoard;

// The handles and descriptors above, as the operations core takes them.
ops::CardSlots ConsoleCardSlots();

// The selected card as the device calls need it. Every device call of the
// console goes through SelectedOpenCard(): it gives nothing when the selected
// card was never opened (no card found, open failed, index 4 or more), and
// the call is then skipped. The console works on master 1.
struct OpenCard {
    PlxDeviceHandle handle;
    MasterDescriptor *master1;
};
std::optional<OpenCard> SelectedOpenCard();
// Master 1 of the selected card as the operations take it; nothing when
// SelectedOpenCard gives nothing.
std::optional<ops::MasterRef> SelectedMaster1();

// Puts every global of board/ back to its start value (the board table, the
// handles and descriptors, the selection, the memory map and the entered
// values), so that the tests of one process do not see each other's cards.
void ResetBoardStateForTests();
