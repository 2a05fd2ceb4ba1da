// Cards.h: finding and opening the cards as the console does at start-up:
// the scan of buses 0-3 into a table of 32 records, the open of the first 4
// with the masters of their profile, and the one way to reach master N of an opened
// card. The console keeps its own globals (board/Boards.h) and hands them in
// as CardSlots; the command-line tool and other users own a CardSet.
//
// The code: the scan, the default PCI access and SetLocation in
// CardScan.cpp, the rest in Cards.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devices/Dalvo.h"
#include "devices/DalvoCard.h"
#include "devices/PlxApi.h"

namespace ops {

constexpr int kMaxBoards = 32;    // records of a board table
constexpr int kMaxOpenBoards = 4; // cards that get a handle and descriptors
// Rows of the master tables: the most masters a card of any profile has.
constexpr int kMastersPerBoard = DALVO_MAX_MASTERS;

struct BoardRecord {
    char name[72]; // "Slot %.2x  Bus %.2x"
    std::uint32_t deviceId;
    std::uint32_t vendorId;
    std::uint32_t busNumber;
    std::uint32_t slotNumber;
};

// Where a scan and an open go. The device libraries' calls that take no
// handle (PlxPciConfigRegisterRead, PlxPciDeviceOpen) reach the process's
// default bench; a user holding another bench (the Python module) gives
// that bench's two calls instead. The handles an open gives carry their
// bench, so every later call reaches it without being told.
class PciAccess {
public:
    virtual ~PciAccess() = default;
    virtual std::uint32_t ConfigRead(std::uint32_t bus, std::uint32_t slot, std::uint32_t offset,
                                     PlxStatus *status) = 0;
    virtual PlxStatus Open(DeviceLocation *location, PlxDeviceHandle *handle) = 0;
};

// The device libraries' own two calls: the default bench.
PciAccess &DefaultPciAccess();

// The scan and the opens of a bench a user holds: any type with the same two
// calls (bench::Bench, which the core does not include).
template <class Bench>
class PciAccessOf final : public PciAccess {
public:
    explicit PciAccessOf(Bench &bench) : m_bench(bench) {}
    std::uint32_t ConfigRead(std::uint32_t bus, std::uint32_t slot, std::uint32_t offset, PlxStatus *status) override
    {
        return m_bench.ConfigRead(bus, slot, offset, status);
    }
    PlxStatus Open(DeviceLocation *location, PlxDeviceHandle *handle) override
    {
        return m_bench.Open(location, handle);
    }

private:
    Bench &m_bench;
};

// Fills `table` (kMaxBoards records) from entry 0 with the PLX 9030 cards
// of buses 0-3, slots 0-31; returns how many it wrote. A card found when the
// table is full is not recorded.
std::uint8_t ScanPciBoards(BoardRecord *table, PciAccess &access = DefaultPciAccess());

// The PLX 9030 cards the scan does not look at (a domain other than 0000,
// a bus above 3, a function other than 0), in address order.
std::vector<PlxPciAddress> CardsOutsideScan();
// "0000:04:00.0"
std::string AddressText(const PlxPciAddress &address);
// Why the scan leaves the card out, and so neither lists nor opens it: "a
// bus above 3", "function 1", "domain 0001".
std::string OutsideScanReason(const PlxPciAddress &address);

// How many masters the card has (masters 1 to that), by its profile; 0 for
// a card no profile describes.
int CardMasters(const BoardRecord &board);

// Copies the card's IDs, bus and slot into `location`, with an empty serial
// number.
void SetLocation(DeviceLocation &location, const BoardRecord &board);

// True when `location` carries the PLX 9030's IDs (as an open writes them
// back from the card).
bool IsPlx9030(const DeviceLocation &location);

// Where opened cards are kept: handle i and masters[m - 1][i] of card i,
// as the console's globals lay them out. Each array has kMaxOpenBoards
// columns; `openStatus` may be null.
struct CardSlots {
    PlxDeviceHandle *handles = nullptr;
    MasterDescriptor (*masters)[kMaxOpenBoards] = nullptr; // kMastersPerBoard rows
    PlxStatus *openStatus = nullptr;
};

struct OpenSteps {
    // Resets master 1 of each opened card after the init of its masters, as
    // the console's start-up does. The tool leaves it: a session must not
    // empty the receiver FIFO an earlier one filled.
    bool resetMaster1 = false;
    // Called after a card opened, before its masters' init, with its index
    // and the location as the open wrote it back.
    std::function<void(std::uint32_t index, const DeviceLocation &location)> opened;
};

// Opens the first kMaxOpenBoards of `count` records (the others stay listed
// but unopened), each through `location`, which holds the last card's
// values afterwards (the console's one DeviceLocation). A library that
// reports success without a handle counts as a failed open
// (PLX_STATUS_INVALID_HANDLE in openStatus): no device call may get a null
// handle. Each opened card gets its handle and the init of its profile's
// masters.
void OpenCards(const BoardRecord *records, std::uint32_t count, DeviceLocation &location, const CardSlots &slots,
               const OpenSteps &steps, PciAccess &access = DefaultPciAccess());

// One master of an opened card, as every master operation takes it.
struct MasterRef {
    PlxDeviceHandle handle = nullptr;
    MasterDescriptor *master = nullptr;
};

// Whether master `number` has a row in the master tables.
constexpr bool ValidMasterNumber(std::int64_t number)
{
    return number >= 1 && number <= kMastersPerBoard;
}

// Master `number` (1..kMastersPerBoard) of card `index` in `slots`, or
// nothing when the index is not 0..kMaxOpenBoards - 1, the card has no
// handle, or the number is out of range.
std::optional<MasterRef> OpenedMaster(const CardSlots &slots, std::int32_t index, std::int64_t number);

// The cards of one user (a tool session, a server): the table, the handles,
// the descriptors and why each open failed. It is not copied: descriptors
// are referred to by address.
class CardSet {
public:
    CardSet() = default;
    CardSet(const CardSet &) = delete;
    CardSet &operator=(const CardSet &) = delete;

    // Scans and opens as the console's start-up does, through `access`.
    void Start(const OpenSteps &steps = {}, PciAccess &access = DefaultPciAccess());
    // Scans alone: no card is opened (the probe, which writes nothing; a
    // user that works on one card, which then opens that card with Open).
    // The cards of an earlier scan are forgotten, opened or not.
    void Scan(PciAccess &access = DefaultPciAccess());
    // After the scan: opens card `index` alone, with its masters' init, as
    // Start opens each; the other cards stay unopened, unlocked and
    // untouched. A card open already is left as it is; a failed open is
    // tried again. Returns the card's open status (PLX_STATUS_INVALID_HANDLE
    // for a card beyond the first kMaxOpenBoards, which is not opened).
    PlxStatus Open(std::uint32_t index, const OpenSteps &steps = {}, PciAccess &access = DefaultPciAccess());

    std::uint32_t Count() const { return m_count; }
    const BoardRecord &Record(std::uint32_t index) const { return m_records[index]; }
    // Whether card `index` is among those that may be opened (the first
    // kMaxOpenBoards).
    static bool OpenTried(std::uint32_t index) { return index < kMaxOpenBoards; }
    // Whether its open was tried (Start, Open).
    bool Tried(std::uint32_t index) const { return OpenTried(index) && m_tried[index]; }
    // Meaningful where Tried: PLX_STATUS_OK once opened;
    // PLX_STATUS_INVALID_HANDLE for a card not tried.
    PlxStatus OpenStatus(std::uint32_t index) const;
    PlxDeviceHandle Handle(std::uint32_t index) const;
    // As OpenedMaster, and nothing for a number the card's profile does not
    // have (CardMasters).
    std::optional<MasterRef> Master(std::int32_t index, std::int64_t number);
    // Index of the card at bus/slot, or -1.
    std::int32_t Find(std::uint32_t bus, std::uint32_t slot) const;

private:
    CardSlots Slots();

    BoardRecord m_records[kMaxBoards] = {};
    std::uint32_t m_count = 0;
    PlxDeviceHandle m_handles[kMaxOpenBoards] = {};
    MasterDescriptor m_masters[kMastersPerBoard][kMaxOpenBoards] = {};
    PlxStatus m_openStatus[kMaxOpenBoards] = {};
    bool m_tried[kMaxOpenBoards] = {};
};

} // namespace ops
