// BusDevices.h: what hangs on the buses of master 1 of a simulated card.
#pragma once

#include <string_view>

#include "platform/simcard/SimMaster.h"

namespace bench {

// The EEPROM (starting with `eepromImage`) on the I2C bus and the TAP on the
// JTAG port.
void AttachBusDevices(SimMaster &master, std::string_view eepromImage);

} // namespace bench
