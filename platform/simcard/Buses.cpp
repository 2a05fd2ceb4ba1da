// Buses.cpp: the I2C bus's wired AND and its events for every device.
#include "platform/simcard/Buses.h"

namespace bench {

void I2cBus::Start(std::int64_t at)
{
    for (auto &device : m_devices)
        device->Start(at);
}

void I2cBus::Stop(std::int64_t at)
{
    for (auto &device : m_devices)
        device->Stop(at);
}

void I2cBus::SetTimed(bool timed)
{
    for (auto &device : m_devices)
        device->SetTimed(timed);
}

bool I2cBus::Clock(bool released)
{
    bool level = released;
    for (const auto &device : m_devices)
        level = level && device->Drives();
    for (auto &device : m_devices)
        device->Clock(level);
    return level;
}

void I2cBus::Idle()
{
    for (auto &device : m_devices)
        device->Idle();
}

} // namespace bench
