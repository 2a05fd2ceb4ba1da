// I2cScan.h: what answers on a master's I2C bus, probed as i2cdetect's
// default mode probes, and i2cdetect's grid of the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ops/BusRun.h"

namespace ops {

constexpr std::uint8_t kFirstScanAddress = 0x08;
constexpr std::uint8_t kLastScanAddress = 0x77;

struct I2cScanResult {
    std::string error;                 // "" when the scan ran
    std::vector<std::uint8_t> present; // 7-bit addresses that acknowledged, rising
};

// Probes 0x08-0x77: a quick write (START, address with W, STOP), except at
// 0x30-0x37 and 0x50-0x5F, where a write could change an EEPROM's state,
// so a receive byte (address with R, one byte read and NACKed, STOP). The
// byte is clocked whether the address was acknowledged or not: with no
// device selected nobody drives SDA, and the whole scan runs without a
// round trip per address.
I2cScanResult ScanI2c(const BusMaster &master);

// i2cdetect's grid: the header line, then a row per 0x10 with "--" where
// nothing answered and the address where something did.
std::string I2cScanGrid(const std::vector<std::uint8_t> &present);

} // namespace ops
