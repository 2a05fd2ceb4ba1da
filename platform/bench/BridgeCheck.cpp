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
void Rewrite(Card &card, Recorder &calls, std::uint32_t bar, std::uint32_t offset, std::uint32_t value)
{
    std::uint32_t readBack = 0;
    card.window->Write32(bar, offset, value);
    card.window->Read32(bar, offset, readBack);
    if (calls.TracingRegisters()) {
        calls.RecordAccesses(true, bar, offset, std::span(&value, 1));
        calls.RecordAccesses(false, bar, offset, std::span(&readBack, 1));
    }
}

// The bridge's registers as they read now, each read in the register trace.
BridgeSetup ReadBridge(Card &card, Recorder &calls)
{
    BridgeSetup setup = UnreadBridgeSetup();
    for (BridgeRegister &reg : setup) {
        reg.read = card.window->Read32(bridge::kBar, reg.offset, reg.value) == PLX_STATUS_OK;
        if (calls.TracingRegisters())
            calls.RecordAccesses(false, bridge::kBar, reg.offset, std::span(&reg.value, 1));
    }
    return setup;
}

ProbeStep BarStep(const Card &card, std::uint32_t bar, std::uint32_t needed)
{
    const std::string name = "BAR" + std::to_string(bar);
    const std::uint32_t size = card.window ? card.window->BarSize(bar) : 0;
    if (size < needed)
        return {name, PLX_PROBE_FAIL, "not reached: the reason was said when the card opened",
                "see the earlier steps and the message above (docs/real-card.md)"};
    char found[48];
    std::snprintf(found, sizeof found, "0x%X bytes reached", unsigned(size));
    return {name, PLX_PROBE_PASS, found, {}};
}

ProbeStep RegisterStep(const Card &card, const BridgeRegister &reg, int index)
{
    const std::string found = Explain(reg);
    if (!reg.read || reg.value == regs::kAllOnes)
        return {reg.name, PLX_PROBE_FAIL, found + ": the card does not answer",
                "check the resource and command steps: a card that does not decode reads all ones"};
    if (!reg.Holds() && index <= kDescriptor)
        return {reg.name, PLX_PROBE_FAIL, found + ", not " + Las0Need(index) + " as the masters need",
                "the card's EEPROM sets it: reprogram the EEPROM (docs/registers.md, BAR0)"};
    if (!reg.Holds())
        return {reg.name, PLX_PROBE_FAIL, found + " after the open cleared it", "another program writes the bridge: stop it"};
    if (index == kInterrupts && card.interruptFoundEnabled)
        return {reg.name, PLX_PROBE_WARN, found + "; found enabled at open, and cleared",
                "nothing to do: nothing here serves an interrupt; a driver or the firmware had enabled it"};
    if (index == kControl && card.resetFoundSet)
        return {reg.name, PLX_PROBE_WARN, found + "; its software reset was found set at open (a reset cut short), and cleared",
                "nothing to do now; if it comes back, a process is being killed during its resets"};
    return {reg.name, PLX_PROBE_PASS, found, {}};
}

} // namespace

void CheckBridge(Card &card, Recorder &calls)
{
    card.bridgeChecked = true;
    if (!card.window || card.window->BarSize(bridge::kBar) < bridge::kBarSize)
        return;
    const BridgeSetup setup = ReadBridge(card, calls);
    // All ones: a card that does not answer, whose bits mean nothing.
    const BridgeRegister &control = setup[kControl];
    if (control.read && control.value != regs::kAllOnes && (control.value & bridge::kCntrlSoftwareReset) != 0) {
        Rewrite(card, calls, bridge::kBar, bridge::kCntrl, control.value & ~bridge::kCntrlSoftwareReset);
        card.resetFoundSet = true;
        card.TellOnce(card.Name() + ": CNTRL read " + Hex8(control.value) +
                      ": its software reset was left set (a reset cut short); it is cleared");
    }
    const BridgeRegister &interrupts = setup[kInterrupts];
    if (interrupts.read && interrupts.value != regs::kAllOnes && (interrupts.value & bridge::kIntcsrPciEnable) != 0) {
        Rewrite(card, calls, bridge::kBar, bridge::kIntcsr, interrupts.value & ~bridge::kIntcsrPciEnable);
        card.interruptFoundEnabled = true;
    }
    const std::string mismatch = Las0Mismatch(setup);
    if (!mismatch.empty() && card.window->BarSize(regs::master::kBar) != 0) {
        card.refusedBars |= 1u << regs::master::kBar;
        card.TellOnce(card.Name() + ": " + mismatch + ": its masters are refused");
    }
    CheckMasters(card, calls);
}

void CheckMasters(Card &card, Recorder &calls)
{
    namespace master = regs::master;
    card.controlKnown = 0;
    card.holdFoundSet = 0;
    card.loopbackFoundSet = 0;
    if (!card.window || card.window->BarSize(master::kBar) < master::kBarSize ||
        (card.refusedBars & (1u << master::kBar)) != 0)
        return;
    for (int number = 1; number <= kMastersPerCard; ++number) {
        const std::uint32_t offset = master::Block(number) + master::kControl;
        std::uint32_t control = 0;
        const bool read = card.window->Read32(master::kBar, offset, control) == PLX_STATUS_OK;
        if (calls.TracingRegisters())
            calls.RecordAccesses(false, master::kBar, offset, std::span(&control, 1));
        if (!read || control == regs::kAllOnes)
            continue;
        const unsigned bit = 1u << (number - 1);
        const std::string name = card.Name() + "/m" + std::to_string(number);
        if ((control & DALVO_CTRL_HOLD) != 0) {
            control &= ~DALVO_CTRL_HOLD;
            Rewrite(card, calls, master::kBar, offset, control);
            card.holdFoundSet |= bit;
            card.TellOnce(name + ": CONTROL.HOLD was found set (a process ended inside a held write, and the "
                                 "master ran no frame since); it is cleared");
        }
        if ((control & DALVO_CTRL_LOOPBACK) != 0) {
            card.loopbackFoundSet |= bit;
            card.TellOnce(name + ": CONTROL.LOOPBACK was found set: emitted words come back instead of reaching the "
                                 "bus until CONTROL is written");
        }
        card.control[std::size_t(number - 1)] = control;
        card.controlKnown |= bit;
    }
}

} // namespace bench

namespace bench {

void ProbeBridge(Card &card, Recorder &calls, ProbeSteps &steps)
{
    steps.push_back(BarStep(card, bridge::kBar, bridge::kBarSize));
    steps.push_back(BarStep(card, regs::master::kBar, regs::master::kBarSize));
    if (steps[steps.size() - 2].verdict == PLX_PROBE_FAIL)
        return;
    const BridgeSetup setup = ReadBridge(card, calls);
    for (std::size_t index = 0; index < setup.size(); ++index)
        steps.push_back(RegisterStep(card, setup[index], int(index)));
}

} // namespace bench
