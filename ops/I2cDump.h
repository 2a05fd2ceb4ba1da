// I2cDump.h: a chip's registers read as i2cdump reads them (byte data,
// word data, words at even registers, consecutive bytes, I2C blocks) and
// printed as i2cdump's table, with its ASCII column and XX where a read
// failed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ops/BusRun.h"

namespace ops {

struct I2cDumpRequest {
    std::uint8_t chip = 0; // 7 bits
    char mode = 'b';       // 'b', 'w', 'W', 'c', 'i'
    std::uint32_t first = 0x00;
    std::uint32_t last = 0xFF;
};

// The SMBus block mode ('s') is not offered: its length comes from the
// chip mid-transfer.
constexpr const char *kI2cDumpModes = "bwWci";

// "" when the range suits the mode (first <= last; W: first even, last
// odd, as i2cdump asks), else what is wrong.
std::string I2cDumpFault(const I2cDumpRequest &request);

// Per register: the byte (0-255), kNotRead outside the range, kFailed when
// its read was refused. For 'w', `words` holds the word read at each
// register instead (kFailed when refused).
constexpr int kNotRead = -2;
constexpr int kFailed = -1;
struct I2cDumpResult {
    Failure error; // a device call or the bus failed: nothing was read
    std::array<int, 256> bytes;
    std::array<int, 256> words;
};

I2cDumpResult DumpI2c(const BusMaster &master, const I2cDumpRequest &request);

// i2cdump's table: for bytes "     0  1 ... f    0123456789abcdef", then a
// row per 16 registers in range ("00: " the bytes, XX where refused,
// blanks outside the range, then the ASCII column: "." for 00 and ff, "?"
// for other unprintable bytes, X for a refused read); for 'w' the words,
// eight a row under "     0,8  1,9 ...".
std::string I2cDumpTable(const I2cDumpRequest &request, const I2cDumpResult &result);

} // namespace ops
