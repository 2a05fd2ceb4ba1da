// Lm75.h: an LM75-style temperature sensor on the simulated I2C bus: a
// pointer register and four registers (temperature, configuration,
// hysteresis, overtemperature), 9-bit temperatures in two bytes.
#pragma once

#include <array>
#include <cstdint>

#include "platform/simcard/I2cTarget.h"

namespace bench {

class Lm75 final : public I2cTarget {
public:
    enum Register : std::uint8_t { kTemperature = 0, kConfiguration = 1, kHysteresis = 2, kOvertemperature = 3 };
    // Power-up values: 25.0, 75.0 and 80.0 degrees C, configuration 0.
    static constexpr std::uint16_t kTemperatureValue = 0x1900;
    static constexpr std::uint16_t kHysteresisValue = 0x4B00;
    static constexpr std::uint16_t kOvertemperatureValue = 0x5000;
    // The temperature registers keep 9 bits: the integer degrees and 0.5.
    static constexpr std::uint16_t kTemperatureBits = 0xFF80;

    explicit Lm75(std::uint8_t address) : m_address(address) {}

    std::uint16_t Value(Register reg) const { return m_registers[reg]; }
    std::uint8_t Pointer() const { return m_pointer; }

private:
    bool Addressed(std::uint8_t address, bool read, std::int64_t at) override;
    bool Written(std::uint8_t byte) override;
    std::uint8_t NextRead() override;
    void Stopped(std::int64_t) override {}
    void Cut() override {}
    void SaveOwn(StateWriter &out, std::int64_t base) const override;
    bool LoadOwn(StateReader &in, std::int64_t base) override;

    std::uint8_t m_address;
    std::array<std::uint16_t, 4> m_registers{kTemperatureValue, 0, kHysteresisValue, kOvertemperatureValue};
    std::uint8_t m_pointer = kTemperature;
    int m_byte = 0; // bytes written or read since the address
    bool m_pointerSet = false;
};

} // namespace bench
