// Cards.cpp: opening the cards of a board table with their masters, and
// reaching master N of an opened card.
#include "ops/Cards.h"

#include <algorithm>
#include <iterator>

#include "ops/PciIds.h"

namespace ops {

bool IsPlx9030(const DeviceLocation &location)
{
    return location.deviceId == kPlx9030DeviceId && location.vendorId == kPlxVendorId;
}

int CardMasters(const BoardRecord &board)
{
    const DalvoCardProfile *profile = DalvoCardProfileOf(board.vendorId, board.deviceId);
    return profile != nullptr ? profile->masters : 0;
}

namespace {

// Opens card `index` of the records into its slots; returns its status.
PlxStatus OpenCard(const BoardRecord &record, std::uint32_t index, DeviceLocation &location, const CardSlots &slots,
                   const OpenSteps &steps, PciAccess &access)
{
    SetLocation(location, record);
    PlxDeviceHandle handle = nullptr;
    PlxStatus status = access.Open(&location, &handle);
    if (status == PLX_STATUS_OK && handle == nullptr)
        status = PLX_STATUS_INVALID_HANDLE;
    if (slots.openStatus != nullptr)
        slots.openStatus[index] = status;
    if (status != PLX_STATUS_OK)
        return status;

    if (steps.opened)
        steps.opened(index, location);
    slots.handles[index] = handle;
    for (int m = 0; m < CardMasters(record); ++m)
        VizuvaduridInit(&slots.masters[m][index], m + 1, handle);
    if (steps.resetMaster1)
        VizuvaduridReset(&slots.masters[0][index]);
    return status;
}

} // namespace

void OpenCards(const BoardRecord *records, std::uint32_t count, DeviceLocation &location, const CardSlots &slots,
               const OpenSteps &steps, PciAccess &access)
{
    // Only kMaxOpenBoards cards have room for a handle and descriptors; the
    // others stay listed but unopened.
    const std::uint32_t openable = count < kMaxOpenBoards ? count : kMaxOpenBoards;
    for (std::uint32_t i = 0; i < openable; ++i)
        OpenCard(records[i], i, location, slots, steps, access);
}

std::optional<MasterRef> OpenedMaster(const CardSlots &slots, std::int32_t index, std::int64_t number)
{
    // Both values are checked before either is used as an array index, number - 1 included.
    if (index < 0 || index >= kMaxOpenBoards || !ValidMasterNumber(number))
        return std::nullopt;
    const PlxDeviceHandle handle = slots.handles[index];
    if (handle == nullptr)
        return std::nullopt;
    return MasterRef{handle, &slots.masters[number - 1][index]};
}

CardSlots CardSet::Slots()
{
    return CardSlots{m_handles, m_masters, m_openStatus};
}

void CardSet::Scan(PciAccess &access)
{
    // A new table: the cards of an earlier scan are forgotten, opened or not.
    std::fill(std::begin(m_handles), std::end(m_handles), nullptr);
    std::fill(std::begin(m_tried), std::end(m_tried), false);
    m_count = ScanPciBoards(m_records, access);
}

void CardSet::Start(const OpenSteps &steps, PciAccess &access)
{
    Scan(access);
    for (std::uint32_t i = 0; i < m_count; ++i)
        Open(i, steps, access);
}

PlxStatus CardSet::Open(std::uint32_t index, const OpenSteps &steps, PciAccess &access)
{
    if (index >= m_count || !OpenTried(index))
        return PLX_STATUS_INVALID_HANDLE;
    if (m_handles[index] != nullptr)
        return PLX_STATUS_OK;
    m_tried[index] = true;
    DeviceLocation location{};
    return OpenCard(m_records[index], index, location, Slots(), steps, access);
}

PlxStatus CardSet::OpenStatus(std::uint32_t index) const
{
    return Tried(index) ? m_openStatus[index] : PlxStatus{PLX_STATUS_INVALID_HANDLE};
}

PlxDeviceHandle CardSet::Handle(std::uint32_t index) const
{
    return OpenTried(index) ? m_handles[index] : nullptr;
}

std::optional<MasterRef> CardSet::Master(std::int32_t index, std::int64_t number)
{
    if (index < 0 || std::uint32_t(index) >= m_count || number > CardMasters(m_records[index]))
        return std::nullopt;
    return OpenedMaster(Slots(), index, number);
}

std::int32_t CardSet::Find(std::uint32_t bus, std::uint32_t slot) const
{
    // Searches every listed card, including those past the first kMaxOpenBoards. An index found
    // here may thus be one for which Master returns nothing.
    for (std::uint32_t i = 0; i < m_count; ++i)
        if (m_records[i].busNumber == bus && m_records[i].slotNumber == slot)
            return static_cast<std::int32_t>(i);
    return -1;
}

} // namespace ops
