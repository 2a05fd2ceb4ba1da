// BridgeRegisters.h: the PLX 9030 bridge's local configuration registers in
// BAR0 that the card uses (docs/registers.md, "BAR0").
#pragma once

#include <cstdint>

#include "devices/DalvoCard.h"

namespace regs {

// What a PCI read gives when nothing answers it. No register the driver
// checks for it reads so on a card that answers (docs/registers.md), so
// it means the card is gone.
constexpr std::uint32_t kAllOnes = 0xFFFFFFFF;

} // namespace regs

namespace regs::bridge {

constexpr std::uint32_t kBar = DALVO_PLX9030_BRIDGE_BAR;
constexpr std::uint32_t kBarSize = DALVO_PLX9030_BRIDGE_BAR_SIZE; // the bridge's local configuration registers

// Local address space 0 (BAR2, the masters) as the bridge's serial EEPROM
// sets it up; the driver checks it at open and never writes it.
// LAS0RR: range. Bits 27-4 mask the space's size, bit 3 prefetchable, bit 0
// I/O space; bits 31-28 are not used.
constexpr std::uint32_t kLas0Range = 0x00;
constexpr std::uint32_t kLas0RangeMask = 0x0FFFFFF9;
// The masters' BAR size of the profile (0x2000 bytes: 0x0FFFE000), memory,
// not prefetchable.
constexpr std::uint32_t kLas0RangeNeeded = ~std::uint32_t(DALVO_PLX9030_MASTER_BAR_SIZE - 1) & 0x0FFFFFF0;
// LAS0BA: local base address. Bit 0 enables the space, bits 27-4 its base.
constexpr std::uint32_t kLas0Base = 0x14;
constexpr std::uint32_t kLas0BaseMask = 0x0FFFFFF1;
constexpr std::uint32_t kLas0BaseNeeded = 0x00000001; // enabled, at local address 0
// LAS0BRD: bus region descriptor. Bits 23-22 the local bus width (00 8-bit,
// 01 16-bit, 10 32-bit), bit 24 big-endian, bits 5-3 the read-ahead
// (prefetch) count and its enable.
constexpr std::uint32_t kLas0Descriptor = 0x28;
constexpr std::uint32_t kLas0DescriptorMask = 0x01C00038;
constexpr std::uint32_t kLas0DescriptorNeeded = 0x00800000; // 32-bit, little-endian, no read-ahead
constexpr std::uint32_t kLas0WidthShift = 22;
constexpr std::uint32_t kLas0BigEndian = 1u << 24;
constexpr std::uint32_t kLas0Prefetch = 0x38;

// INTCSR: interrupt control. Bit 6 passes the local interrupts to the PCI
// bus; nothing here serves an interrupt, so it is kept off.
constexpr std::uint32_t kIntcsr = 0x4C;
constexpr std::uint32_t kIntcsrPciEnable = 1u << 6;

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
