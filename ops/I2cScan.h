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

// How each address is probed: i2cdetect's choice per address (below), or
// one probe everywhere (-q quick write, -r receive byte).
enum class I2cProbe : std::uint8_t { Auto, QuickWrite, ReceiveByte };

struct I2cScanRange {
    std::uint8_t first = kFirstScanAddress;
    std::uint8_t last = kLastScanAddress;
    I2cProbe probe = I2cProbe::Auto;
};

struct I2cScanResult {
    Failure error;                     // none when the scan ran
    std::vector<std::uint8_t> present; // 7-bit addresses that acknowledged, rising
};

// Probes 0x08-0x77: a quick write (START, address with W, STOP), except at
// 0x30-0x37 and 0x50-0x5F, where a write could change an EEPROM's state,
// so a receive byte (address with R, one byte read and NACKed, STOP). A
// refused address ends its probe at once (the master's stop on NACK), and
// the whole scan runs without a round trip per address.
I2cScanResult ScanI2c(const BusMaster &master, const I2cScanRange &range = {});

// i2cdetect's grid: the header line, then a row per 0x10 with "--" where
// nothing answered, the address where something did, and blanks outside
// the range probed.
std::string I2cScanGrid(const std::vector<std::uint8_t> &present, std::uint8_t first = kFirstScanAddress,
                        std::uint8_t last = kLastScanAddress);

} // namespace ops
