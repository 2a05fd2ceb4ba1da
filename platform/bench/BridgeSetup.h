// BridgeSetup.h: the bridge's setup of local address space 0 and its
// interrupt and reset bits, read from BAR0 and judged against what the
// masters need (docs/registers.md, "BAR0"). Used when a card opens and by
// the bring-up probe.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/bench/RegisterWindow.h"

namespace bench {

struct BridgeRegister {
    const char *name;       // "LAS0BRD"
    std::uint32_t offset;   // in BAR0
    std::uint32_t mask;     // the bits judged
    std::uint32_t needed;   // what they must hold
    std::uint32_t value = 0;
    bool read = false;      // false: the access failed
    // Whether the judged bits hold what is needed.
    bool Holds() const { return read && (value & mask) == needed; }
};

// LAS0RR, LAS0BA, LAS0BRD, then INTCSR and CNTRL (judged: interrupt enable
// and software reset clear).
using BridgeSetup = std::array<BridgeRegister, 5>;
enum BridgeIndex { kRange, kBase, kDescriptor, kInterrupts, kControl };

BridgeSetup ReadBridgeSetup(RegisterWindow &window);

// What the register's value means, as the operator needs it:
// "0x00400000: 16-bit local bus, little-endian, no read-ahead".
std::string Explain(const BridgeRegister &reg);

// The first LAS0 register that does not hold what the masters need, as a
// sentence naming it and its value; "" when the three hold.
std::string Las0Mismatch(const BridgeSetup &setup);

} // namespace bench
