// PciBusBackend.h: what the two backends over libpci (sysfs, dump) share:
// the devices a PciAccess lists, all ones where nothing is, and the cards
// opened on the bus.
#pragma once

#include <map>
#include <memory>

#include "platform/card/Backend.h"
#include "platform/machine/PciAccess.h"

namespace bench {

class PciBusBackend : public Backend {
public:
    explicit PciBusBackend(std::unique_ptr<PciAccess> pci) : m_pci(std::move(pci)) {}

    std::uint32_t ConfigRead(std::uint32_t bus, std::uint32_t slot, std::uint32_t offset, PlxStatus &status) override;
    // Opens what answers at bus/slot; a card is made on its first open.
    PlxStatus Open(std::uint32_t bus, std::uint32_t slot, Card *&opened) override;
    Card *Find(std::uint32_t bus, std::uint32_t slot) override;
    std::vector<PlxPciAddress> List9030() override { return m_pci->Plx9030Functions(); }

protected:
    // The doubleword at `offset` of the device's configuration space, or
    // why not (IO_ERROR: beyond what the method gives, or the device's files
    // are refused; CARD_GONE: the device went away).
    virtual PlxStatus ReadConfig(std::uint32_t bus, std::uint32_t slot, pci_dev *device, std::uint32_t offset,
                                 std::uint32_t &value) = 0;
    // Makes the card ready for use: on its first open, after an open that
    // failed, and after the card went away. An error fails the open (and
    // the next open tries again).
    virtual PlxStatus Prepare(Card &card) = 0;

    PciAccess &Pci() { return *m_pci; }

private:
    std::unique_ptr<PciAccess> m_pci;
    std::map<std::uint32_t, std::unique_ptr<Card>> m_cards; // bus << 8 | slot
};

} // namespace bench
