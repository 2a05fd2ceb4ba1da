// MemoryMap.h: the selected card's memory map with its PCI location, and the
// values last entered for it in the board config dialog.
#pragma once

#include <cstdint>

#include "devices/PlxApi.h"

struct BoardConfigRecord {
    std::uint32_t plxRegBase;
    std::uint32_t fifoWrite;
    std::uint32_t region0Size;
    std::uint8_t auxByte0;
    std::uint32_t fifoRead;
    std::uint32_t region1Size;
    std::uint32_t flashBase;
    std::uint8_t auxByte1;
    std::uint32_t flashCodeOffset;
    std::uint32_t auxWord0;
    std::uint32_t auxWord1;
    std::uint32_t auxWords[4];
    // The console's one DeviceLocation: filled for each card just before it
    // is opened, then with the selected card's values at every close-up.
    DeviceLocation location;
};

extern BoardConfigRecord g_boardConfig;

// Last value parsed from each memory-map edit of the board config dialog;
// FillMemoryMap stores them for a device other than the PLX 9030.
extern std::uint32_t g_enteredPlxRegBase;
extern std::uint32_t g_enteredFifoWrite;
extern std::uint32_t g_enteredRegion0Size;
extern std::uint32_t g_enteredFifoRead;
extern std::uint32_t g_enteredRegion1Size;
extern std::uint32_t g_enteredFlashBase;
extern std::uint32_t g_enteredFlashCodeOffset;

// Stores the memory map of the device that record->location names: fixed
// values for device 0x9030 (only the device ID is tested), the entered
// values for any other. The location is left as it is.
void FillMemoryMap(BoardConfigRecord *record);
