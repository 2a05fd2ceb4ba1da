// I2cTarget.h: the bit-level side of a device on the simulated I2C bus
// (address phase, data bits, acknowledge slots), shared by the EEPROMs and
// the temperature sensor, which only say what their bytes do.
#pragma once

#include <cstdint>

#include "platform/simcard/Buses.h"

namespace bench {

class I2cTarget : public I2cDevice {
public:
    void Start(std::int64_t at) final;
    void Stop(std::int64_t at) final;
    bool Drives() const final;
    void Clock(bool sda) final;
    void Idle() final;
    void Save(StateWriter &out, std::int64_t base) const final;
    bool Load(StateReader &in, std::int64_t base) final;

protected:
    // The address byte's 7-bit address and direction: true to acknowledge
    // it, at the time of the START before it.
    virtual bool Addressed(std::uint8_t address, bool read, std::int64_t at) = 0;
    // A byte written after the address: true to acknowledge it.
    virtual bool Written(std::uint8_t byte) = 0;
    // The next byte to send in a read.
    virtual std::uint8_t NextRead() = 0;
    // The bus's STOP ends what the device was addressed for (`at`: its time);
    // a repeated START or a master reset cuts it (Cut).
    virtual void Stopped(std::int64_t at) = 0;
    virtual void Cut() = 0;
    // The state of the device's own, after the protocol's.
    virtual void SaveOwn(StateWriter &out, std::int64_t base) const = 0;
    virtual bool LoadOwn(StateReader &in, std::int64_t base) = 0;

private:
    enum class Phase : std::uint8_t { Idle, Address, Write, Read };

    Phase m_phase = Phase::Idle;
    int m_bit = 0; // position in the nine-clock slot
    std::uint8_t m_shift = 0;
    bool m_acknowledge = false; // pull SDA low in the ninth clock
    bool m_reading = false;     // the address byte asked for a read
    std::uint8_t m_out = 0;     // byte being read out
    std::int64_t m_startAt = 0;
};

} // namespace bench
