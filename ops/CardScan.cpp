// CardScan.cpp: the PCI scan that fills a board table, the device
// libraries' own PCI access, and a record's location as the open call takes
// it.
#include <cstdio>
#include <cstring>

#include "ops/Cards.h"
#include "ops/PciIds.h"

namespace ops {

namespace {

class LibraryPciAccess final : public PciAccess {
public:
    std::uint32_t ConfigRead(std::uint32_t bus, std::uint32_t slot, std::uint32_t offset, PlxStatus *status) override
    {
        return PlxPciConfigRegisterRead(bus, slot, offset, status);
    }
    PlxStatus Open(DeviceLocation *location, PlxDeviceHandle *handle) override
    {
        return PlxPciDeviceOpen(location, handle);
    }
};

constexpr std::uint32_t kScannedBuses = 4;
constexpr std::uint32_t kSlotsPerBus = 32;

} // namespace

PciAccess &DefaultPciAccess()
{
    static LibraryPciAccess access;
    return access;
}

std::uint8_t ScanPciBoards(BoardRecord *table, PciAccess &access)
{
    std::uint8_t count = 0;
    for (std::uint32_t bus = 0; bus < kScannedBuses; ++bus) {
        for (std::uint32_t slot = 0; slot < kSlotsPerBus; ++slot) {
            // Only the value counts: an empty position and a failed read
            // both give 0xFFFFFFFF, which is no PLX 9030.
            PlxStatus status = 0;
            const std::uint32_t value = access.ConfigRead(bus, slot, 0, &status);
            if (value != kPlx9030IdRegister)
                continue;
            // The table holds kMaxBoards records; a card beyond them is not recorded.
            if (count == kMaxBoards)
                continue;
            BoardRecord &record = table[count];
            std::snprintf(record.name, sizeof record.name, "Slot %.2x  Bus %.2x", slot, bus);
            record.deviceId = value >> 16;
            record.vendorId = value & 0xFFFF;
            record.busNumber = bus;
            record.slotNumber = slot;
            ++count;
        }
    }
    return count;
}

void SetLocation(DeviceLocation &location, const BoardRecord &board)
{
    location.deviceId = board.deviceId;
    location.vendorId = board.vendorId;
    location.busNumber = board.busNumber;
    location.slotNumber = board.slotNumber;
    std::memset(location.serialNumber, 0, sizeof location.serialNumber);
}

} // namespace ops
