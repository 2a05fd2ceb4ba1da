// SimCard.h: a card of the simulated bench: its four masters, the bridge's
// registers, what hangs on each master's buses, its bus time and the file
// that keeps its state.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/card/Card.h"
#include "platform/registers/BridgeRegisters.h"
#include "platform/simcard/BusTime.h"
#include "platform/simcard/SimMaster.h"

namespace bench {

// A device on a master's I2C bus: 7-bit address and type ("24c02", "lm75").
struct I2cDeviceSpec {
    std::uint8_t address = 0;
    std::string type;
};

// A TAP of a master's chain: IDCODE (none for a device without one) and
// instruction register length.
struct TapSpec {
    std::optional<std::uint32_t> idcode;
    int irLength = 0;
};

// What MASTERTEST_BENCH put on one master's buses; a bus given nothing
// keeps its default (master 1: the 24c02 at 50 and the TAP 1DA15AFF).
struct MasterBuses {
    std::optional<std::vector<I2cDeviceSpec>> i2c;
    std::optional<std::vector<TapSpec>> jtag;
};

struct SimCard final : Card {
    SimCard(std::uint32_t bus, std::uint32_t slot, std::uint32_t vendorId, std::uint32_t deviceId)
        : Card(bus, slot, vendorId, deviceId, true)
    {
        // The bridge's local space 0 as the card's serial EEPROM sets it up.
        bridge[regs::bridge::kLas0Range / 4] = regs::bridge::kLas0RangeNeeded;
        bridge[regs::bridge::kLas0Base / 4] = regs::bridge::kLas0BaseNeeded;
        bridge[regs::bridge::kLas0Descriptor / 4] = regs::bridge::kLas0DescriptorNeeded;
        ReadyRehearsal();
    }

    // Master 1..kMastersPerCard, made when first needed.
    SimMaster &Master(int number);
    bool HasMaster(int number) const { return m_masters[std::size_t(number - 1)] != nullptr; }
    // Every master made so far is reset; the bus devices keep their state.
    void ResetMasters();
    // Runs the driver's held write of `words` (STATUS, CONTROL with HOLD,
    // the words, CONTROL back to `control`) on a master of the card's own
    // that no register reaches, with instant buses and only the default TAP
    // on them, and leaves it reset: the frame engine's code and tables are
    // then in the caches for the real write that follows. No allocation.
    void RehearseWrite(std::uint32_t control, std::span<const std::uint32_t> words);
    // The I2C devices and TAPs of master `number` (1..kMastersPerCard), defaults included.
    std::vector<I2cDeviceSpec> I2cDevices(int number) const;
    std::vector<TapSpec> Taps(int number) const;
    // The card as MASTERTEST_BENCH describes it, in one spelling, without
    // its files: what a state file belongs to.
    std::string Description() const;

    std::array<MasterBuses, kMastersPerCard> buses;
    // Bytes master 1's first EEPROM starts with (the rest reads 0xFF).
    std::string eepromImage;
    BusTime time;
    // The file the card's state is loaded from and saved to (+state=FILE).
    std::string statePath;
    int stateLock = -1; // the lock held on it while the bench lives
    // BAR0, the bridge's local configuration registers.
    std::array<std::uint32_t, regs::bridge::kBarSize / 4> bridge{};

private:
    // The rehearsal master's port gets the default TAP, so that a JTAG
    // frame's rehearsal runs the TAP's code too.
    void ReadyRehearsal();

    std::array<std::unique_ptr<SimMaster>, kMastersPerCard> m_masters;
    BusTime m_rehearsalTime; // instant
    SimMaster m_rehearsal{m_rehearsalTime};
};

// The simulated card `card` is, or null.
inline SimCard *Simulated(Card *card) { return card != nullptr && card->simulated ? static_cast<SimCard *>(card) : nullptr; }

} // namespace bench
