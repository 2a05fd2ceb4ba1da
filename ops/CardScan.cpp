// CardScan.cpp: the PCI scan that fills a board table, the device
// libraries' own PCI access, and a record's location as the open call takes
// it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ops/Cards.h"
#include "ops/PciIds.h"

namespace ops {

namespace {

// Holds no state and passes both calls straight on, so one instance can serve every caller.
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

// Also used by CardsOutsideScan and OutsideScanReason, so a change here moves the scan and the
// report of what it leaves out together.
constexpr std::uint32_t kScannedBuses = 4;
constexpr std::uint32_t kSlotsPerBus = 32;

} // namespace

PciAccess &DefaultPciAccess()
{
    // Built at the first call and kept until the process ends, so the reference stays valid for
    // callers that hold on to it.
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
            // Both numbers are printed in hexadecimal: slot 10 on bus 1 becomes "Slot 0a  Bus 01".
            std::snprintf(record.name, sizeof record.name, "Slot %.2x  Bus %.2x", slot, bus);
            // The ID register holds the device ID in its upper half and the vendor ID in its
            // lower: 0x903010B5 splits into 0x9030 and 0x10B5.
            record.deviceId = value >> 16;
            record.vendorId = value & 0xFFFF;
            record.busNumber = bus;
            record.slotNumber = slot;
            ++count;
        }
    }
    return count;
}

std::vector<PlxPciAddress> CardsOutsideScan()
{
    // The first call only asks for the number of cards, and the second fills a vector of that
    // size.
    const std::int32_t count = PlxPciList9030(nullptr, 0);
    std::vector<PlxPciAddress> all(std::size_t(count > 0 ? count : 0));
    const std::int32_t found = PlxPciList9030(all.data(), std::int32_t(all.size()));
    // The two calls may disagree, so the vector is cut to the smaller of what was found and what
    // it had room for. A negative answer leaves it empty.
    all.resize(std::size_t(found < 0 ? 0 : std::min<std::size_t>(std::size_t(found), all.size())));
    std::vector<PlxPciAddress> outside;
    for (const PlxPciAddress &address : all)
        if (address.domain != 0 || address.bus >= kScannedBuses || address.function != 0)
            outside.push_back(address);
    return outside;
}

std::string AddressText(const PlxPciAddress &address)
{
    char text[32];
    // The masks hold each field to its printed width, which keeps the text well within the buffer.
    std::snprintf(text, sizeof text, "%04x:%02x:%02x.%x", unsigned(address.domain & 0xFFFF),
                  unsigned(address.bus & 0xFF), unsigned(address.slot & 0x1F), unsigned(address.function & 0x7));
    return text;
}

std::string OutsideScanReason(const PlxPciAddress &address)
{
    char text[32];
    // Only the first reason that applies is given: a card in domain 1 on bus 7 is reported by its
    // domain. The last branch takes for granted that the address came from CardsOutsideScan; bus 4
    // gives "bus 04, above 03".
    if (address.domain != 0)
        std::snprintf(text, sizeof text, "domain %04x", unsigned(address.domain & 0xFFFF));
    else if (address.function != 0)
        std::snprintf(text, sizeof text, "function %x", unsigned(address.function & 0x7));
    else
        std::snprintf(text, sizeof text, "bus %02x, above %02x", unsigned(address.bus & 0xFF), kScannedBuses - 1);
    return text;
}

void SetLocation(DeviceLocation &location, const BoardRecord &board)
{
    location.deviceId = board.deviceId;
    location.vendorId = board.vendorId;
    location.busNumber = board.busNumber;
    location.slotNumber = board.slotNumber;
    // OpenCards uses one location for card after card, so a serial number left from the previous
    // open must not go into the next.
    std::memset(location.serialNumber, 0, sizeof location.serialNumber);
}

} // namespace ops
