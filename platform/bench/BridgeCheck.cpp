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

// Examines a card's PCI bridge through BAR0 at two moments: at open, when it may clear two bits
// and refuse the masters' BAR, and during a probe, which only reads. The open leaves what it found
// in flags on the card, and the probe turns them into warnings, because the bits themselves
// normally read clear by then. CheckBridge therefore has to run before ProbeBridge for those
// warnings to appear. Register reads and writes are also passed to the recorder while register
// tracing is on.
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
BridgeSetup ReadBridge(RegisterWindow &window, Recorder &calls)
{
    BridgeSetup setup = UnreadBridgeSetup();
    for (BridgeRegister &reg : setup) {
        reg.read = window.Read32(bridge::kBar, reg.offset, reg.value) == PLX_STATUS_OK;
        if (calls.TracingRegisters())
            calls.RecordAccesses(false, bridge::kBar, reg.offset, std::span(&reg.value, 1));
    }
    return setup;
}

ProbeStep BarStep(const RegisterWindow &window, std::uint32_t bar, std::uint32_t needed)
{
    const std::string name = "BAR" + std::to_string(bar);
    const std::uint32_t size = window.BarSize(bar);
    if (size < needed)
        return {name, PLX_PROBE_FAIL, "not reached for reading: see the resource and rights steps",
                "see the earlier steps (docs/real-card.md)"};
    char found[48];
    std::snprintf(found, sizeof found, "0x%X bytes reached", unsigned(size));
    return {name, PLX_PROBE_PASS, found, {}};
}

// A register judged as the open judges it; what the open would change is a
// warning that says so.
ProbeStep RegisterStep(const BridgeRegister &reg, int index)
{
    const std::string found = Explain(reg);
    if (!reg.read || reg.value == regs::kAllOnes)
        return {reg.name, PLX_PROBE_FAIL, found + ": the card does not answer",
                "check the resource, command and power steps: a card that does not decode reads all ones"};
    if (!reg.Holds() && index <= kDescriptor)
        return {reg.name, PLX_PROBE_FAIL, found + ", not " + Las0Need(index) + " as the masters need; an open refuses them",
                "the card's EEPROM sets it: reprogram the EEPROM (docs/registers.md, BAR0)"};
    if (index == kInterrupts && !reg.Holds())
        return {reg.name, PLX_PROBE_WARN, found + "; an open clears the PCI interrupt enable",
                "nothing to do: nothing here serves an interrupt; a driver or the firmware had enabled it"};
    if (index == kControl && !reg.Holds())
        return {reg.name, PLX_PROBE_WARN, found + ": a reset was cut short; an open clears it",
                "nothing to do now; if it comes back, a process is being killed during its resets"};
    return {reg.name, PLX_PROBE_PASS, found, {}};
}

// Master `number`'s STATUS and CONTROL: sticky error flags, a HOLD left set
// (an open clears it) and a LOOPBACK left set are warnings.
ProbeStep MasterStep(RegisterWindow &window, Recorder &calls, int number)
{
    namespace master = regs::master;
    const std::string name = "m" + std::to_string(number);
    std::uint32_t status = 0;
    std::uint32_t control = 0;
    const std::uint32_t block = master::Block(number);
    const bool read = window.Read32(master::kBar, block + master::kStatus, status) == PLX_STATUS_OK &&
                      window.Read32(master::kBar, block + master::kControl, control) == PLX_STATUS_OK;
    if (calls.TracingRegisters()) {
        calls.RecordAccesses(false, master::kBar, block + master::kStatus, std::span(&status, 1));
        calls.RecordAccesses(false, master::kBar, block + master::kControl, std::span(&control, 1));
    }
    const std::string found = "STATUS " + Hex8(status) + ", CONTROL " + Hex8(control);
    if (!read || status == regs::kAllOnes)
        return {name, PLX_PROBE_FAIL, found + ": the master does not answer", "see the BAR2 and LAS0 steps"};
    if ((control & DALVO_CTRL_HOLD) != 0)
        return {name, PLX_PROBE_WARN, found + ": HOLD was left set (a process ended inside a held write): no frame "
                                              "runs until it is cleared; an open clears it",
                "nothing to do: the next open clears it and says so"};
    if ((control & DALVO_CTRL_LOOPBACK) != 0)
        return {name, PLX_PROBE_WARN, found + ": LOOPBACK is set: emitted words come back instead of reaching the bus",
                "write CONTROL 0 (mastertest-cli ctrl -m " + std::to_string(number) + " 0) before bus work"};
    constexpr std::uint32_t kErrors = DALVO_STATUS_BUS_ERROR | DALVO_STATUS_RX_OVERFLOW | DALVO_STATUS_TX_OVERFLOW;
    if ((status & kErrors) != 0)
        return {name, PLX_PROBE_WARN, found + ": sticky error flags from earlier frames", "a reset clears them"};
    return {name, PLX_PROBE_PASS, found, {}};
}

} // namespace

void CheckBridge(Card &card, Recorder &calls)
{
    card.bridgeChecked = true;
    if (!card.window || card.window->BarSize(bridge::kBar) < bridge::kBarSize)
        return;
    const BridgeSetup setup = ReadBridge(*card.window, calls);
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
        card.barRefusal[regs::master::kBar] = PLX_STATUS_BAD_SETUP;
        card.Refuse(card.Name() + ": " + mismatch + ": its masters are refused");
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
    const DalvoCardProfile &profile = ProfileOf(&card);
    for (int number = 1; number <= profile.masters; ++number) {
        const std::uint32_t offset = DalvoCardMasterBlock(&profile, number) + master::kControl;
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

void ProbeRegisters(RegisterWindow &window, Recorder &calls, ProbeSteps &steps)
{
    steps.push_back(BarStep(window, bridge::kBar, bridge::kBarSize));
    steps.push_back(BarStep(window, regs::master::kBar, regs::master::kBarSize));
    bool mastersUsable = steps.back().verdict != PLX_PROBE_FAIL;
    if (steps[steps.size() - 2].verdict != PLX_PROBE_FAIL) {
        const BridgeSetup setup = ReadBridge(window, calls);
        for (std::size_t index = 0; index < setup.size(); ++index)
            steps.push_back(RegisterStep(setup[index], int(index)));
        mastersUsable = mastersUsable && Las0Mismatch(setup).empty();
    }
    if (!mastersUsable)
        return;
    for (int number = 1; number <= kMastersPerCard; ++number)
        steps.push_back(MasterStep(window, calls, number));
}

} // namespace bench
