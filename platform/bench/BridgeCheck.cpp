// BridgeCheck.cpp: the bridge's setup looked at when a card opens.
#include "platform/bench/BridgeCheck.h"

#include <cstdio>
#include <span>
#include <string>

#include "platform/registers/BridgeSetup.h"
#include "platform/registers/MasterRegisters.h"

namespace bench {

namespace {

namespace bridge = regs::bridge;

std::string Hex8(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(value));
    return text;
}

// One write of a bridge register and its read-back, in the register trace
// like every other access.
void Rewrite(Card &card, Recorder &calls, std::uint32_t offset, std::uint32_t value)
{
    std::uint32_t readBack = 0;
    card.window->Write32(bridge::kBar, offset, value);
    card.window->Read32(bridge::kBar, offset, readBack);
    if (calls.TracingRegisters()) {
        calls.RecordAccesses(true, bridge::kBar, offset, std::span(&value, 1));
        calls.RecordAccesses(false, bridge::kBar, offset, std::span(&readBack, 1));
    }
}

} // namespace

void CheckBridge(Card &card, Recorder &calls)
{
    card.bridgeChecked = true;
    if (!card.window || card.window->BarSize(bridge::kBar) < bridge::kBarSize)
        return;
    BridgeSetup setup = UnreadBridgeSetup();
    for (BridgeRegister &reg : setup) {
        reg.read = card.window->Read32(bridge::kBar, reg.offset, reg.value) == PLX_STATUS_OK;
        if (calls.TracingRegisters())
            calls.RecordAccesses(false, bridge::kBar, reg.offset, std::span(&reg.value, 1));
    }
    // All ones: a card that does not answer, whose bits mean nothing.
    const BridgeRegister &control = setup[kControl];
    if (control.read && control.value != regs::kAllOnes && (control.value & bridge::kCntrlSoftwareReset) != 0) {
        Rewrite(card, calls, bridge::kCntrl, control.value & ~bridge::kCntrlSoftwareReset);
        card.TellOnce(card.Name() + ": CNTRL read " + Hex8(control.value) +
                      ": its software reset was left set (a reset cut short); it is cleared");
    }
    const BridgeRegister &interrupts = setup[kInterrupts];
    if (interrupts.read && interrupts.value != regs::kAllOnes && (interrupts.value & bridge::kIntcsrPciEnable) != 0)
        Rewrite(card, calls, bridge::kIntcsr, interrupts.value & ~bridge::kIntcsrPciEnable);
    const std::string mismatch = Las0Mismatch(setup);
    if (!mismatch.empty() && card.window->BarSize(regs::master::kBar) != 0) {
        card.refusedBars |= 1u << regs::master::kBar;
        card.TellOnce(card.Name() + ": " + mismatch + ": its masters are refused");
    }
}

} // namespace bench
