// I2cSet.h: a chip register written as i2cset writes it: a short write (the
// register pointer alone), a byte, a word, an SMBus block or an I2C block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ops/I2cTransfer.h"

namespace ops {

struct I2cSetRequest {
    std::uint8_t chip = 0;               // 7 bits
    std::uint8_t reg = 0;
    std::vector<std::uint32_t> values;   // none: a short write
    char mode = 0;                       // 'b' (the default with one value), 'w', 'c' (the default without), 's', 'i'
};

constexpr const char *kI2cSetModes = "bwcsi";

// The mode the request runs in: the one given, or i2cset's default.
char I2cSetMode(const I2cSetRequest &request);
// "" when the values suit the mode (i2cset's rules: c none, b and w one,
// s and i 1-32, bytes 0-0xFF, a word 0-0xFFFF), else what is wrong.
std::string I2cSetFault(const I2cSetRequest &request);

// Runs the write as one transfer.
I2cTransferResult SetI2c(const BusMaster &master, const I2cSetRequest &request);

} // namespace ops
