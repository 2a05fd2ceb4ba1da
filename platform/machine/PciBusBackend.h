// PciBusBackend.h: what the two backends over libpci (sysfs, dump) share:
// configuration reads through a PciAccess, all ones where nothing is, and
// the cards opened on the bus.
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

protected:
    // Whether the device's configuration space may be read at all (false:
    // it reads all ones with IO_ERROR).
    virtual bool Readable(std::uint32_t bus, std::uint32_t slot) = 0;
    // The card was just made for its first open.
    virtual void FirstOpen(Card &card, pci_dev *device) = 0;

    PciAccess &Pci() { return *m_pci; }

private:
    std::unique_ptr<PciAccess> m_pci;
    std::map<std::uint32_t, std::unique_ptr<Card>> m_cards; // bus << 8 | slot
};

} // namespace bench
