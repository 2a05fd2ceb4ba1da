// PciBusBackend.cpp: configuration reads and the cards of a bus reached
// through libpci.
#include "platform/machine/PciBusBackend.h"

#include <unistd.h>

namespace bench {

// On failure the value is all ones, which a register may also hold, so only `status` tells the two
// apart.
std::uint32_t PciBusBackend::ConfigRead(std::uint32_t bus, std::uint32_t slot, std::uint32_t offset,
                                        PlxStatus &status)
{
    pci_dev *device = m_pci->Device(bus, slot);
    if (device == nullptr) {
        status = PLX_STATUS_NO_DEVICE;
        return 0xFFFFFFFF;
    }
    std::uint32_t value = 0;
    status = ReadConfig(bus, slot, device, offset, value);
    return status == PLX_STATUS_OK ? value : 0xFFFFFFFF;
}

PlxStatus PciBusBackend::Open(std::uint32_t bus, std::uint32_t slot, Card *&opened)
{
    PlxStatus status = PLX_STATUS_OK;
    const std::uint32_t ids = ConfigRead(bus, slot, 0, status);
    if (status != PLX_STATUS_OK)
        return status;
    auto &card = m_cards[(bus << 8) | slot];
    if (!card)
        card = std::make_unique<Card>(bus, slot, ids & 0xFFFF, ids >> 16, false);
    if (!card->opened || card->gone || card->openedBy != ::getpid()) {
        status = Prepare(*card);
        if (status != PLX_STATUS_OK)
            return status;
    }
    card->opened = true;
    card->openedBy = ::getpid();
    opened = card.get();
    return PLX_STATUS_OK;
}

Card *PciBusBackend::Find(std::uint32_t bus, std::uint32_t slot)
{
    const auto found = m_cards.find((bus << 8) | slot);
    return found != m_cards.end() ? found->second.get() : nullptr;
}

} // namespace bench
