// BusDevices.h: the devices a simulated master's buses can carry, by type
// name, and the defaults of master 1.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/simcard/SimMaster.h"

namespace bench {

struct I2cDeviceSpec;
struct TapSpec;

constexpr std::uint8_t kDefaultEepromAddress = 0x50; // A0/A1 as an 8-bit address
constexpr std::string_view kDefaultEepromType = "24c02";
constexpr std::uint32_t kDefaultIdcode = 0x1DA15AFF;
constexpr int kDefaultIrLength = 4;

// The I2C type names accepted, "24c01 ... 24c512 lm75", for the help text.
std::string I2cTypeNames();
// The 7-bit addresses a device of `type` takes from its first (1 for
// most; 2, 4 or 8 for the 24c04, 24c08 and 24c16), or 0 for an unknown type.
int I2cTypeAddresses(std::string_view type);
// The memory of an EEPROM type in bytes, or 0 for a type that is none.
std::uint32_t EepromTypeBytes(std::string_view type);

// Puts the devices on `master`'s buses; the first EEPROM starts with the
// bytes of `eepromImage`.
void AttachBusDevices(SimMaster &master, const std::vector<I2cDeviceSpec> &i2c, const std::vector<TapSpec> &taps,
                      std::string_view eepromImage);

} // namespace bench
