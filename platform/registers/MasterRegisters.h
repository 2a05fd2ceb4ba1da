// MasterRegisters.h: the register block of one Vizuvadurid master in BAR2
// (docs/registers.md, "BAR2"): named offsets and bits for the driver and
// the simulated card alike.
#pragma once

#include <cstdint>

#include "devices/Dalvo.h"
#include "devices/DalvoCard.h"
#include "platform/registers/BridgeRegisters.h"

namespace regs::master {

// The card's profile (devices/DalvoCard.h): local address space 0, a block
// per master.
constexpr std::uint32_t kBar = DALVO_PLX9030_MASTER_BAR;
constexpr std::uint32_t kBarSize = DALVO_PLX9030_MASTER_BAR_SIZE;
constexpr std::uint32_t kBlockSize = DALVO_PLX9030_BLOCK_STRIDE;

// Byte offset of master m's block (m = 1..DALVO_PLX9030_MASTERS) in BAR2.
constexpr std::uint32_t Block(int master)
{
    return DALVO_PLX9030_BLOCK_OFFSET + std::uint32_t(master - 1) * kBlockSize;
}

// Offsets inside a block.
constexpr std::uint32_t kEmitterPort = 0x000;  // W: one word into the emitter FIFO
constexpr std::uint32_t kReceiverPort = 0x100; // R: the oldest word of the receiver FIFO, taken out
constexpr std::uint32_t kStatus = 0x200;       // R: DALVO_STATUS_* flags and the two FIFO levels; bits 31-30 read 0
constexpr std::uint32_t kControl = 0x204;      // R/W: DALVO_CTRL_* bits
constexpr std::uint32_t kCommand = 0x208;      // W: commands; R: commands still running
constexpr std::uint32_t kLost = 0x20C;         // R/clear: words lost by the FIFOs since the last read
constexpr std::uint32_t kI2cLength = 0x210;    // R/W: bytes the I2C buffer holds
constexpr std::uint32_t kTdiLength = 0x214;    // R/W: bytes the TDI buffer holds
constexpr std::uint32_t kTmsLength = 0x218;    // R/W: bytes the TMS buffer holds
constexpr std::uint32_t kI2cClock = 0x21C;     // R/W: the I2C bus clock, Hz; 0 for 100 kHz
constexpr std::uint32_t kTckClock = 0x220;     // R/W: the JTAG TCK clock, Hz; 0 for 1 MHz
constexpr std::uint32_t kI2cWindow = 0x300;    // R/W: the I2C buffer, four bytes a word
constexpr std::uint32_t kTdiWindow = 0x400;    // R/W: the TDI buffer
constexpr std::uint32_t kTmsWindow = 0x500;    // R/W: the TMS buffer
constexpr std::uint32_t kWindowBytes = 0x100;  // each window: 256 bytes, 64 words

// Bus clocks: a clock register reads 0 after a reset (as every register
// does) and the bus then runs at its default clock; a written value other
// than 0 is held to the range.
constexpr std::uint32_t kDefaultI2cClock = 100'000;
constexpr std::uint32_t kDefaultTckClock = 1'000'000;
constexpr std::uint32_t kMinClock = 1'000;
constexpr std::uint32_t kMaxI2cClock = 5'000'000;
constexpr std::uint32_t kMaxTckClock = 50'000'000;
// The clock in Hz that a register value gives.
constexpr std::uint32_t I2cHz(std::uint32_t reg) { return reg != 0 ? reg : kDefaultI2cClock; }
constexpr std::uint32_t TckHz(std::uint32_t reg) { return reg != 0 ? reg : kDefaultTckClock; }

// COMMAND bits.
constexpr std::uint32_t kCommandReset = 1u << 0; // master reset; reads 1 until it is done

// CONTROL after a reset of the master or of the card.
constexpr std::uint32_t kControlResetValue = 0;

// LOST fields, each counting up to 0x7FFF and staying there.
constexpr std::uint32_t kLostReceivedShift = 0; // words the full receiver FIFO could not take
constexpr std::uint32_t kLostRefusedShift = 16; // words the full emitter FIFO refused
constexpr std::uint32_t kLostMax = 0x7FFF;

// Level fields of STATUS.
constexpr std::uint32_t ReceiverLevel(std::uint32_t status)
{
    return (status >> DALVO_STATUS_RX_LEVEL_SHIFT) & DALVO_STATUS_LEVEL_MASK;
}
constexpr std::uint32_t EmitterLevel(std::uint32_t status)
{
    return (status >> DALVO_STATUS_TX_LEVEL_SHIFT) & DALVO_STATUS_LEVEL_MASK;
}

} // namespace regs::master
