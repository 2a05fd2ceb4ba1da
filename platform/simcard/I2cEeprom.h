// I2cEeprom.h: a 256-byte serial EEPROM at address A0/A1 on the simulated
// I2C bus, modelled bit by bit: a write sets the address pointer and then
// stores bytes with the page wrapping at 8, committed at STOP; a read
// returns bytes from the pointer on; any other address gets no acknowledge.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/simcard/Buses.h"

namespace bench {

class I2cEeprom final : public I2cDevice {
public:
    static constexpr std::uint8_t kAddress = 0xA0;
    static constexpr int kBytes = 256;
    static constexpr int kPageBytes = 8;

    // `image` gives the first bytes (at most 256); the rest reads erased (FF).
    explicit I2cEeprom(std::string_view image);

    void Start() override;
    void Stop() override;
    bool Drives() const override;
    void Clock(bool sda) override;
    void Idle() override;

    const std::array<std::uint8_t, kBytes> &Memory() const { return m_memory; }

private:
    enum class Phase { Idle, Address, WordAddress, WriteData, ReadData };

    void EndOfByte();
    void DiscardPending() { m_pending.fill(-1); }

    std::array<std::uint8_t, kBytes> m_memory;
    std::array<int, kPageBytes> m_pending; // byte per page offset, -1 = none
    std::uint8_t m_pendingPage = 0;
    Phase m_phase = Phase::Idle;
    int m_bit = 0; // position in the nine-clock slot
    std::uint8_t m_shift = 0;
    bool m_acknowledge = false; // pull SDA low in the ninth clock
    std::uint8_t m_pointer = 0;
    std::uint8_t m_out = 0; // byte being read out
};

} // namespace bench
