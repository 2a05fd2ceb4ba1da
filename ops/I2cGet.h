// I2cGet.h: a chip register read as i2cget reads it: receive byte, byte or
// word data, write byte then read byte, or an I2C block, on a master's bus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ops/BusRun.h"

namespace ops {

struct I2cGetRequest {
    std::uint8_t chip = 0;               // 7 bits
    std::optional<std::uint8_t> reg;     // none: the chip's current register (receive byte)
    char mode = 0;                       // 'b' (the default with a register), 'w', 'c', 'i'; none without
    std::uint32_t length = 32;           // 'i': 1-32 bytes
};

// The modes i2c-get takes. The SMBus block read ('s') is not offered: its
// length comes from the chip mid-transfer.
constexpr const char *kI2cGetModes = "bwci";

struct I2cGetResult {
    Failure error;            // a device call or the bus failed
    bool acknowledged = true; // false: a byte was refused and nothing was read
    std::vector<std::uint8_t> bytes; // as they came on the bus
    std::uint32_t value = 0;  // b, c and receive byte: the byte; w: the word, low byte first on the bus
};

I2cGetResult GetI2c(const BusMaster &master, const I2cGetRequest &request);

// As i2cget prints it: "0x12", "0x1234" (w), "0x01 0x02 ..." (i).
std::string I2cGetText(const I2cGetRequest &request, const I2cGetResult &result);

} // namespace ops
