// BridgeRegisters.h: the PLX 9030 bridge's local configuration registers in
// BAR0 that the card uses (docs/registers.md, "BAR0").
#pragma once

#include <cstdint>

namespace regs {

// What a PCI read gives when nothing answers it. No register the driver
// checks for it reads so on a card that answers (docs/registers.md), so
// it means the card is gone.
constexpr std::uint32_t kAllOnes = 0xFFFFFFFF;

} // namespace regs

namespace regs::bridge {

constexpr std::uint32_t kBar = 0;
constexpr std::uint32_t kBarSize = 0x80; // the bridge's 128 bytes of local configuration registers

// CNTRL: the bridge's control register (GPIO, EEPROM and reset bits).
constexpr std::uint32_t kCntrl = 0x50;
// Bit 30: software reset. While it is set the bridge holds the local bus, and
// so the four masters, in reset.
constexpr std::uint32_t kCntrlSoftwareReset = 1u << 30;
// How long the board reset holds bit 30 set: well above the masters' reset
// time (one local bus clock), short enough for a reset before every loop at
// 1 ms/loop.
constexpr int kResetHoldMicroseconds = 50;

} // namespace regs::bridge
