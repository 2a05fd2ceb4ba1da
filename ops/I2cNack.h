// I2cNack.h: an I2C byte not acknowledged, in the words every face tells it,
// and the messages of a transfer that ran whole before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "ops/I2cTransfer.h"

namespace ops {

// "message 2 (r2@0x51): the address byte 0xA3 was not acknowledged", or for
// a data byte "byte 1 (0x10)"; "" when the transfer was acknowledged whole.
std::string I2cNackText(std::span<const I2cMessage> messages, const I2cTransferResult &result);

// How many of `count` messages ran whole: those before the one a NACK
// ended, or all of them. Their reads are what a failed transfer hands back.
std::size_t I2cMessagesCompleted(const I2cTransferResult &result, std::size_t count);

// A register job refused by its chip: "the chip at 0x50 did not acknowledge
// (register 0x10)", without the register when none was named.
std::string I2cChipRefusalText(std::uint8_t chip, std::optional<std::uint8_t> reg);

} // namespace ops
