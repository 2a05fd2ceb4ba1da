// BusDevices.cpp: master 1's EEPROM and TAP.
#include "platform/simcard/BusDevices.h"

#include <memory>

#include "platform/simcard/I2cEeprom.h"
#include "platform/simcard/JtagTap.h"

namespace bench {

void AttachBusDevices(SimMaster &master, std::string_view eepromImage)
{
    master.I2c().Attach(std::make_unique<I2cEeprom>(eepromImage));
    master.Jtag().Attach(std::make_unique<JtagTap>());
}

} // namespace bench
