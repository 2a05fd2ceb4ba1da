// I2cEeprom.h: a 24c01 ... 24c512 serial EEPROM on the simulated I2C bus,
// modelled bit by bit: a write sets the address pointer and stores bytes in
// its page (wrapping inside it), committed at STOP; then the write cycle,
// during which the device acknowledges nothing; a read returns bytes from
// the pointer on.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/simcard/I2cTarget.h"

namespace bench {

struct EepromType {
    std::string_view name;
    std::uint32_t bytes;
    std::uint32_t pageBytes;
    int addressBytes;          // word address bytes after the device address
    std::int64_t writeCycleNs; // after a STOP that ends a write
    // 7-bit addresses the device takes: types with one address byte and more
    // than 256 bytes take the high address bits in the device address.
    int Addresses() const { return addressBytes == 1 && bytes > 256 ? int(bytes / 256) : 1; }
};

std::span<const EepromType> EepromTypes();
// Null for an unknown name.
const EepromType *EepromTypeNamed(std::string_view name);

class I2cEeprom final : public I2cTarget {
public:
    // `address` (7-bit) is the first of Addresses() addresses; `image` gives
    // the first bytes (at most the device's size); the rest reads erased (FF).
    I2cEeprom(const EepromType &type, std::uint8_t address, std::span<const std::uint8_t> image);

    const EepromType &Type() const { return m_type; }
    std::uint8_t Address() const { return m_address; }
    std::span<const std::uint8_t> Memory() const { return m_memory; }
    void SetTimed(bool timed) override { m_timed = timed; }

private:
    bool Addressed(std::uint8_t address, bool read, std::int64_t at) override;
    bool Written(std::uint8_t byte) override;
    std::uint8_t NextRead() override;
    void Stopped(std::int64_t at) override;
    void Cut() override;
    void SaveOwn(StateWriter &out, std::int64_t base) const override;
    bool LoadOwn(StateReader &in, std::int64_t base) override;

    const EepromType &m_type;
    std::uint8_t m_address;
    std::vector<std::uint8_t> m_memory;
    std::vector<std::int16_t> m_pending; // byte per page offset, -1 = none
    std::uint32_t m_pageBase = 0;
    std::uint32_t m_pointer = 0;
    std::uint32_t m_block = 0;    // high address bits from the device address
    int m_addressBytesTaken = 0;  // word address bytes received in this write
    std::uint32_t m_wordAddress = 0;
    bool m_timed = false;
    std::int64_t m_readyAt = 0;   // end of the write cycle
};

} // namespace bench
