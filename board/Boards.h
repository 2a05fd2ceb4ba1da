// Boards.h: the cards found on the PCI buses, their handles and master
// descriptors, the selected card and its memory map.
//
// The code: the board table and the scan in BoardScan.cpp, the handles, the
// descriptors and SetLocation in BoardStartup.cpp, the selection and
// SelectedOpenCard in BoardSelection.cpp, the reset for tests in
// BoardStateReset.cpp.
#pragma once

#include <cstdint>
#include <optional>

#include "board/MemoryMap.h"
#include "ops/PciIds.h"
#include "devices/Dalvo.h"
#include "devices/PlxApi.h"

constexpr int kMaxBoards = 32;      // records of the board table
constexpr int kMaxOpenBoards = 4;   // cards that get a handle and descriptors
constexpr int kMastersPerBoard = 4;

struct BoardRecord {
    char name[72]; // "Slot %.2x  Bus %.2x"
    std::uint32_t deviceId;
    std::uint32_t vendorId;
    std::uint32_t busNumber;
    std::uint32_t slotNumber;
};

extern BoardRecord g_boards[kMaxBoards];
extern std::uint32_t g_boardCount;
// Entry i is set when card i opens and never changes afterwards.
extern PlxDeviceHandle g_boardHandles[kMaxOpenBoards];
// g_masters[m - 1][i]: master m of board i.
extern MasterDescriptor g_masters[kMastersPerBoard][kMaxOpenBoards];
// Board index of the selected card; changed only by OnCloseupBoardCombo.
extern std::int32_t g_selectedBoard;

// Fills `table` (kMaxBoards records) from entry 0 with the PLX 9030 cards
// of buses 0-3, slots 0-31; returns how many it wrote. A card found when the
// table is full is not recorded.
std::uint8_t ScanPciBoards(BoardRecord *table);

// Copies the card's IDs, bus and slot into `location`, with an empty serial
// number.
void SetLocation(DeviceLocation &location, const BoardRecord &board);

// The selected card as the device calls need it. Every device call of the
// console goes through SelectedOpenCard(): it gives nothing when the selected
// card was never opened (no card found, open failed, index 4 or more), and
// the call is then skipped.
struct OpenCard {
    PlxDeviceHandle handle;
    MasterDescriptor *master1;
};
std::optional<OpenCard> SelectedOpenCard();

// Puts every global of board/ back to its start value (the board table, the
// handles and descriptors, the selection, the memory map and the entered
// values), so that the tests of one process do not see each other's cards.
void ResetBoardStateForTests();
