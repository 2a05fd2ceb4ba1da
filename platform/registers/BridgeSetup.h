// BridgeSetup.h: the bridge's setup of local address space 0 and its
// interrupt and reset bits, read from BAR0 and judged against what the
// masters need (docs/registers.md, "BAR0"). Used when a card opens and by
// the bring-up probe. The caller reads the registers (each BridgeRegister's
// offset in BAR0) and fills in their values.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/registers/BridgeRegisters.h"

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

// The registers, none read yet.
inline BridgeSetup UnreadBridgeSetup()
{
    namespace bridge = regs::bridge;
    return {{
        {"LAS0RR", bridge::kLas0Range, bridge::kLas0RangeMask, bridge::kLas0RangeNeeded},
        {"LAS0BA", bridge::kLas0Base, bridge::kLas0BaseMask, bridge::kLas0BaseNeeded},
        {"LAS0BRD", bridge::kLas0Descriptor, bridge::kLas0DescriptorMask, bridge::kLas0DescriptorNeeded},
        {"INTCSR", bridge::kIntcsr, bridge::kIntcsrPciEnable, 0},
        {"CNTRL", bridge::kCntrl, bridge::kCntrlSoftwareReset, 0},
    }};
}

// What the register's value means, as the operator needs it:
// "0x00400000: 16-bit local bus, little-endian, no read-ahead".
inline std::string Explain(const BridgeRegister &reg)
{
    namespace bridge = regs::bridge;
    if (!reg.read)
        return "could not be read";
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", unsigned(reg.value));
    const std::string text = hex;
    switch (reg.offset) {
    case bridge::kLas0Range: {
        if ((reg.value & 1) != 0)
            return text + ": an I/O space";
        const std::uint32_t size = (~(reg.value & 0x0FFFFFF0) & 0x0FFFFFFF) + 1;
        char shown[64];
        std::snprintf(shown, sizeof shown, ": 0x%X bytes of memory%s", unsigned(size),
                      (reg.value & 0x8) != 0 ? ", prefetchable" : "");
        return text + shown;
    }
    case bridge::kLas0Base:
        return text + ((reg.value & 1) != 0 ? ": enabled" : ": disabled") +
               ((reg.value & 0x0FFFFFF0) == 0 ? ", at local address 0" : ", not at local address 0");
    case bridge::kLas0Descriptor: {
        static const char *const kWidths[] = {"8-bit", "16-bit", "32-bit", "32-bit (reserved code)"};
        return text + ": " + kWidths[(reg.value >> bridge::kLas0WidthShift) & 3] + " local bus, " +
               ((reg.value & bridge::kLas0BigEndian) != 0 ? "big-endian" : "little-endian") + ", " +
               ((reg.value & bridge::kLas0Prefetch) != 0 ? "read-ahead on" : "no read-ahead");
    }
    case bridge::kIntcsr:
        return text + ((reg.value & bridge::kIntcsrPciEnable) != 0 ? ": PCI interrupt enabled"
                                                                   : ": PCI interrupt off");
    case bridge::kCntrl:
        return text + ((reg.value & bridge::kCntrlSoftwareReset) != 0 ? ": software reset held"
                                                                      : ": software reset clear");
    default:
        return text;
    }
}

// What LAS0 register `index` (kRange, kBase, kDescriptor) must set up.
inline const char *Las0Need(int index)
{
    static const char *const kNeeds[] = {"0x2000 bytes of non-prefetchable memory",
                                         "the space enabled at local address 0",
                                         "a 32-bit, little-endian local bus without read-ahead"};
    return index >= kRange && index <= kDescriptor ? kNeeds[index] : "";
}

// The first LAS0 register that does not hold what the masters need, as a
// sentence naming it and its value; "" when the three hold.
inline std::string Las0Mismatch(const BridgeSetup &setup)
{
    for (int index : {kRange, kBase, kDescriptor}) {
        const BridgeRegister &reg = setup[std::size_t(index)];
        if (!reg.Holds())
            return std::string(reg.name) + " reads " + Explain(reg) + ", not " + Las0Need(index) +
                   " as the masters need (the card's EEPROM sets it)";
    }
    return {};
}

} // namespace bench
