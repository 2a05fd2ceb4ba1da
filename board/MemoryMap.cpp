// MemoryMap.cpp: the selected card's memory map and the values entered for it.
#include "board/MemoryMap.h"

#include <algorithm>

#include "devices/DalvoCard.h"
#include "ops/PciIds.h"

// Holds the selected card's memory map and fills it from one of two sources: constants for a PLX
// 9030, the entered globals for another device. The device ID is read from the record being
// filled, so its location must be set before the call.
BoardConfigRecord g_boardConfig;

std::uint32_t g_enteredPlxRegBase;
std::uint32_t g_enteredFifoWrite;
std::uint32_t g_enteredRegion0Size;
std::uint32_t g_enteredFifoRead;
std::uint32_t g_enteredRegion1Size;
std::uint32_t g_enteredFlashBase;
std::uint32_t g_enteredFlashCodeOffset;

namespace {

constexpr std::uint32_t kUnused = 0xFFFFFFFF;

} // namespace

void FillMemoryMap(BoardConfigRecord *record)
{
    if (record->location.deviceId == kPlx9030DeviceId) {
        record->plxRegBase = 0x30000000;
        record->fifoWrite = 0;
        record->region0Size = DALVO_PLX9030_MASTER_BAR_SIZE;
        record->auxByte0 = 2;
        record->fifoRead = 0x100;
        record->region1Size = kUnused;
        record->flashBase = kUnused;
        record->auxByte1 = 0;
        record->flashCodeOffset = kUnused;
        record->auxWord0 = kUnused;
        record->auxWord1 = kUnused;
    } else {
        record->plxRegBase = g_enteredPlxRegBase;
        record->fifoWrite = g_enteredFifoWrite;
        record->region0Size = g_enteredRegion0Size;
        record->auxByte0 = 4;
        record->fifoRead = g_enteredFifoRead;
        record->region1Size = g_enteredRegion1Size;
        record->flashBase = g_enteredFlashBase;
        record->auxByte1 = 0;
        record->flashCodeOffset = g_enteredFlashCodeOffset;
        record->auxWord0 = 0x20000;
        record->auxWord1 = 0x80000;
    }
    std::ranges::fill(record->auxWords, kUnused);
}
