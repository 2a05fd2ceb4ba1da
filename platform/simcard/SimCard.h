// SimCard.h: a card of the simulated bench: its four masters and the EEPROM
// image behind master 1.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/card/Card.h"
#include "platform/simcard/SimMaster.h"

namespace bench {

struct SimCard final : Card {
    SimCard(std::uint32_t bus, std::uint32_t slot, std::uint32_t vendorId, std::uint32_t deviceId)
        : Card(bus, slot, vendorId, deviceId, true)
    {
    }

    // Master 1..4, made when first needed.
    SimMaster &Master(int number);
    // Every master made so far is reset; the EEPROM keeps its bytes.
    void ResetMasters();

    // Bytes the EEPROM behind master 1 starts with (the rest reads 0xFF).
    std::string eepromImage;

private:
    std::array<std::unique_ptr<SimMaster>, kMastersPerCard> m_masters;
};

// The simulated card `card` is, or null.
inline SimCard *Simulated(Card *card) { return card != nullptr && card->simulated ? static_cast<SimCard *>(card) : nullptr; }

} // namespace bench
