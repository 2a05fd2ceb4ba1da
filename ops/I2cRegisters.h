// I2cRegisters.h: what i2cget, i2cset and i2cdump share: their mode letters
// and the number rule of their operands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ops {

// A number as i2c-tools read theirs (strtol, base 0: 0x11, 17, 021), the
// whole word, at most `max`.
bool ReadI2cToolsNumber(std::string_view word, std::uint32_t max, std::uint32_t &value);

// "" when `mode` is a letter of `allowed` ("bwci"), else what is wrong with
// it, in the words of the job `job` ("i2c-get"). PEC (a trailing p) is not
// offered: the bus has no SMBus controller to compute it.
std::string I2cModeFault(std::string_view job, std::string_view mode, std::string_view allowed);

// The lowest and highest chip address a job takes: 0x08-0x77, or with -a
// (i2c-tools' "all") 0x00-0x7F.
constexpr std::uint32_t FirstChipAddress(bool all) { return all ? 0x00 : 0x08; }
constexpr std::uint32_t LastChipAddress(bool all) { return all ? 0x7F : 0x77; }

} // namespace ops
