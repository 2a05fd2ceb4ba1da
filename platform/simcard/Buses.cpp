// Buses.cpp: the I2C bus's wired AND.
#include "platform/simcard/Buses.h"

namespace bench {

void I2cBus::Start()
{
    for (auto &device : m_devices)
        device->Start();
}

void I2cBus::Stop()
{
    for (auto &device : m_devices)
        device->Stop();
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
