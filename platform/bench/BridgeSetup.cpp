// BridgeSetup.cpp: reading and judging the bridge's setup.
#include "platform/bench/BridgeSetup.h"

#include <cstdio>

#include "platform/bench/BridgeRegisters.h"

namespace bench {

namespace bridge = regs::bridge;

namespace {

// Reads five bridge registers from BAR0 and puts them into words, without writing to the card.
// Each table entry carries its own mask and needed value, so a register is judged only on the bits
// that matter. Explain chooses its wording by register offset and works on a single entry, while
// Las0Mismatch uses it to describe the first of the three LAS0 entries that does not hold.
std::string Hex8(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(value));
    return text;
}

} // namespace

BridgeSetup ReadBridgeSetup(RegisterWindow &window)
{
    // The entries must stay in the order of BridgeIndex, because the setup is indexed with it.
    BridgeSetup setup{{
        {"LAS0RR", bridge::kLas0Range, bridge::kLas0RangeMask, bridge::kLas0RangeNeeded},
        {"LAS0BA", bridge::kLas0Base, bridge::kLas0BaseMask, bridge::kLas0BaseNeeded},
        {"LAS0BRD", bridge::kLas0Descriptor, bridge::kLas0DescriptorMask, bridge::kLas0DescriptorNeeded},
        {"INTCSR", bridge::kIntcsr, bridge::kIntcsrPciEnable, 0},
        {"CNTRL", bridge::kCntrl, bridge::kCntrlSoftwareReset, 0},
    }};
    // With BAR0 too small the entries stay marked unread, so none of them holds and Las0Mismatch
    // reports LAS0RR.
    if (window.BarSize(bridge::kBar) < bridge::kBarSize)
        return setup;
    for (BridgeRegister &reg : setup)
        reg.read = window.Read32(bridge::kBar, reg.offset, reg.value) == PLX_STATUS_OK;
    return setup;
}

std::string Explain(const BridgeRegister &reg)
{
    std::string text = Hex8(reg.value);
    if (!reg.read)
        return "could not be read";
    switch (reg.offset) {
    case bridge::kLas0Range: {
        if ((reg.value & 1) != 0)
            return text + ": an I/O space";
        // The range is an address mask over 28 bits whose low four bits are flags. For 0x0FFFE000
        // the inverted mask is 0x1FFF, and adding 1 gives 0x2000 bytes; a range of 0 gives
        // 0x10000000.
        const std::uint32_t size = (~(reg.value & 0x0FFFFFF0) & 0x0FFFFFFF) + 1;
        char shown[64];
        std::snprintf(shown, sizeof shown, ": 0x%X bytes of memory%s", unsigned(size),
                      (reg.value & 0x8) != 0 ? ", prefetchable" : "");
        return text + shown;
    }
    case bridge::kLas0Base:
        // Bit 0 enables the space and bits 4 to 27 hold its base: 0x00000001 is enabled at address
        // 0, 0x00100001 is enabled elsewhere.
        return text + ((reg.value & 1) != 0 ? ": enabled" : ": disabled") +
               ((reg.value & 0x0FFFFFF0) == 0 ? ", at local address 0" : ", not at local address 0");
    case bridge::kLas0Descriptor: {
        static const char *const kWidths[] = {"8-bit", "16-bit", "32-bit", "32-bit (reserved code)"};
        // Masking with 3 keeps the index within the four names.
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

std::string Las0Mismatch(const BridgeSetup &setup)
{
    // Indexed by kRange, kBase and kDescriptor, so it relies on their being 0, 1 and 2.
    static const char *const kNeeds[] = {"0x2000 bytes of non-prefetchable memory",
                                         "the space enabled at local address 0",
                                         "a 32-bit, little-endian local bus without read-ahead"};
    for (int index : {kRange, kBase, kDescriptor}) {
        const BridgeRegister &reg = setup[std::size_t(index)];
        if (!reg.Holds())
            return std::string(reg.name) + " reads " + Explain(reg) + ", not " + kNeeds[index] +
                   " as the masters need (the card's EEPROM sets it)";
    }
    return {};
}

} // namespace bench
