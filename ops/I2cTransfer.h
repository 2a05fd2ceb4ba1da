// I2cTransfer.h: I2C messages in i2ctransfer's syntax, run on a master as
// one transfer: a repeated START between messages, one STOP at the end.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ops/BusRun.h"

namespace ops {

struct I2cMessage {
    bool read = false;
    std::uint8_t address = 0;       // 7 bits
    std::uint32_t length = 0;       // bytes to read or write
    std::vector<std::uint8_t> data; // a write's bytes; a read's bytes once run
    std::string text;               // the message as typed ("w2@0x50")
};

// The most messages one transfer takes, as i2ctransfer takes (the kernel's
// I2C_RDRW_IOCTL_MAX_MSGS).
constexpr std::size_t kMaxI2cMessages = 42;
constexpr std::uint32_t kMaxI2cMessageLength = 0xFFFF;

// Reads `words` as i2ctransfer does: a message is {r|w}LENGTH[@ADDRESS]
// (an address 0x08-0x77; without one, the previous message's), a write's
// LENGTH data bytes follow it; a byte with a suffix fills the rest of its
// message: = the same, + rising, - falling, p pseudo-random. Numbers are
// C's (0x10, 16, 020). Returns "" or what is wrong.
std::string ParseI2cMessages(std::span<const std::string> words, std::vector<I2cMessage> &messages);

struct I2cTransferResult {
    Failure error;        // a device call or the bus failed
    // An acknowledge missing: which message (1 on) and byte (0 the address
    // byte, 1 on the data bytes written), 0 when all were acknowledged.
    std::size_t nackMessage = 0;
    std::uint32_t nackByte = 0;
};

// Runs the messages as one transfer; a missing acknowledge ends it there
// with STOP (the master stops at once). The read messages get their bytes;
// after a missing acknowledge they hold what was passed over.
I2cTransferResult TransferI2c(const BusMaster &master, std::vector<I2cMessage> &messages);

// Transfers one after the other in one run of frames (a register dump's
// reads), each ended by its own STOP, so a refused one does not stop the
// next. `results` gets one per transfer. Returns what went wrong on the
// way (a device call, the bus), if anything: then no transfer has a result.
Failure TransferI2cBatch(const BusMaster &master, std::vector<std::vector<I2cMessage>> &transfers,
                         std::vector<I2cTransferResult> &results);

// A read message's bytes as i2ctransfer prints them: "0x12 0x34".
std::string I2cBytesText(const std::vector<std::uint8_t> &bytes);

} // namespace ops
