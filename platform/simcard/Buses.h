// Buses.h: the serial buses behind a simulated master: an open-drain I2C bus
// and a JTAG port, each with the devices that hang on it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace bench {

class StateReader;
class StateWriter;

// A device on the I2C bus. For each clock the bus first asks every device
// which level it drives, then clocks them all with the resulting level.
// START and STOP carry their bus time (nanoseconds of the bench's clock),
// for devices that take time of their own (an EEPROM's write cycle).
class I2cDevice {
public:
    virtual ~I2cDevice() = default;
    virtual void Start(std::int64_t at) = 0;
    virtual void Stop(std::int64_t at) = 0;
    virtual bool Drives() const = 0; // true: releases SDA (high); false: pulls it low
    virtual void Clock(bool sda) = 0;
    virtual void Idle() = 0; // back to waiting for a START (a master reset)
    // False: the card's buses are instant and so is the device.
    virtual void SetTimed(bool) {}
    // The device's state in the card's state file, times relative to `base`.
    virtual void Save(StateWriter &out, std::int64_t base) const = 0;
    virtual bool Load(StateReader &in, std::int64_t base) = 0;
};

class I2cBus {
public:
    void Attach(std::unique_ptr<I2cDevice> device) { m_devices.push_back(std::move(device)); }
    void Start(std::int64_t at);
    void Stop(std::int64_t at);
    void SetTimed(bool timed);
    // One clock with the master releasing SDA (`released`) or pulling it low;
    // returns the bus level (wired AND of the master and every device).
    bool Clock(bool released);
    void Idle();
    I2cDevice *Device(std::size_t index) const
    {
        return index < m_devices.size() ? m_devices[index].get() : nullptr;
    }
    std::size_t Devices() const { return m_devices.size(); }

private:
    std::vector<std::unique_ptr<I2cDevice>> m_devices;
};

// A JTAG target: one TCK cycle with TMS and TDI gives the TDO level it
// showed before the edge, the level Tdo() gives between edges.
class JtagTarget {
public:
    virtual ~JtagTarget() = default;
    virtual bool Clock(bool tms, bool tdi) = 0;
    virtual bool Tdo() const = 0;
    virtual void TestReset() = 0; // TRST: back to Test-Logic-Reset
    virtual void Save(StateWriter &out) const = 0;
    virtual bool Load(StateReader &in) = 0;
};

class JtagPort {
public:
    void Attach(std::unique_ptr<JtagTarget> target) { m_target = std::move(target); }
    // TDO reads high (pulled up) when no target is attached.
    bool Clock(bool tms, bool tdi) { return m_target ? m_target->Clock(tms, tdi) : true; }
    bool Tdo() const { return m_target ? m_target->Tdo() : true; }
    void TestReset()
    {
        if (m_target)
            m_target->TestReset();
    }
    JtagTarget *Target() const { return m_target.get(); }

private:
    std::unique_ptr<JtagTarget> m_target;
};

} // namespace bench
