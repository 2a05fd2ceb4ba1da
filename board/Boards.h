// Boards.h: the cards found on the PCI buses, their handles and master
// descriptors, the selected card and its memory map.
#pragma once

#include <cstdint>
#include <optional>

#include "Dalvo.h"
#include "PlxApi.h"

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
extern PlxDeviceHandle g_boardHandles[kMaxOpenBoards];
// g_masters[m - 1][i]: master m of board i.
extern MasterDescriptor g_masters[kMastersPerBoard][kMaxOpenBoards];
extern std::int32_t g_selectedBoard;

// Fills `table` (kMaxBoards records) from entry 0 with the PLX 9030 cards
// of buses 0-3, slots 0-31; returns how many it wrote.
std::uint8_t ScanPciBoards(BoardRecord *table);

// The selected card as the device calls need it. Every device call of the
// console goes through SelectedOpenCard(): it gives nothing when the selected
// card was never opened (no card found, open failed, index 4 or more), and
// the call is then skipped.
struct OpenCard {
    PlxDeviceHandle handle;
    MasterDescriptor *master1;
};
std::optional<OpenCard> SelectedOpenCard();
