// PlxApi.cpp: libPlxApi.so: configuration reads, open and reset of the
// cards of the bench that MASTERTEST_BENCH chooses; every call is recorded
// when a trace or the journal is on. The register window calls are in
// BarAccess.cpp.
#include "devices/PlxApi.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "platform/registers/BridgeRegisters.h"
#include "platform/record/CallLine.h"
#include "platform/registers/BridgeSetup.h"
#include "platform/bench/Runtime.h"
#include "platform/card/Status.h"

using bench::CallLine;
using bench::Runtime;

namespace {

bool InRange(std::uint32_t bus, std::uint32_t slot) { return bus <= bench::kMaxBus && slot <= bench::kMaxSlot; }

std::string StatusOut(const PlxStatus *status)
{
    if (status == nullptr)
        return "null";
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(*status));
    return text;
}

std::string Hex8(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(value));
    return text;
}

// One write of a bridge register at open and its read-back, in the
// register trace like every other access.
void Rewrite(bench::Card &card, std::uint32_t offset, std::uint32_t value)
{
    Runtime &runtime = Runtime::Get();
    std::uint32_t readBack = 0;
    card.window->Write32(regs::bridge::kBar, offset, value);
    card.window->Read32(regs::bridge::kBar, offset, readBack);
    if (runtime.Calls().TracingRegisters()) {
        runtime.Calls().RecordAccesses(true, regs::bridge::kBar, offset, std::span(&value, 1));
        runtime.Calls().RecordAccesses(false, regs::bridge::kBar, offset, std::span(&readBack, 1));
    }
}

// The bridge as the card's EEPROM left it, looked at once a window is made:
// LAS0 must be what the masters need, or BAR2 is refused (never rewritten:
// the EEPROM owns it); a software reset still set (a process that died in
// the reset's hold) is cleared and said; the PCI interrupt enable is
// cleared, since nothing here serves an interrupt (the register trace shows
// the write).
void CheckBridge(bench::Card &card)
{
    namespace bridge = regs::bridge;
    card.bridgeChecked = true;
    if (card.window->BarSize(bridge::kBar) < bridge::kBarSize)
        return;
    bench::BridgeSetup setup = bench::UnreadBridgeSetup();
    for (bench::BridgeRegister &reg : setup)
        reg.read = card.window->Read32(bridge::kBar, reg.offset, reg.value) == PLX_STATUS_OK;
    Runtime &runtime = Runtime::Get();
    if (runtime.Calls().TracingRegisters())
        for (const bench::BridgeRegister &reg : setup)
            runtime.Calls().RecordAccesses(false, bridge::kBar, reg.offset, std::span(&reg.value, 1));
    const bench::BridgeRegister &control = setup[bench::kControl];
    if (control.read && control.value != regs::kAllOnes && (control.value & bridge::kCntrlSoftwareReset) != 0) {
        Rewrite(card, bridge::kCntrl, control.value & ~bridge::kCntrlSoftwareReset);
        card.TellOnce(card.Name() + ": CNTRL read " + Hex8(control.value) +
                      ": its software reset was left set (a reset cut short); it is cleared");
    }
    const bench::BridgeRegister &interrupts = setup[bench::kInterrupts];
    if (interrupts.read && interrupts.value != regs::kAllOnes && (interrupts.value & bridge::kIntcsrPciEnable) != 0)
        Rewrite(card, bridge::kIntcsr, interrupts.value & ~bridge::kIntcsrPciEnable);
    if (const std::string mismatch = bench::Las0Mismatch(setup); !mismatch.empty() && card.window->BarSize(2) != 0) {
        card.refusedBars |= 1u << 2;
        card.TellOnce(card.Name() + ": " + mismatch + ": its masters are refused");
    }
}

// Every signal that can be held is held while the bridge holds the local
// bus in reset: a handler that ran there, or a stop, would stretch the hold,
// and a process ended there would leave the card in reset.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &m_before);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t m_before;
};

// The bridge's software reset: CNTRL with bit 30 set, held, then cleared,
// every other bit as it was. Each write is read back, so that it has reached
// the bridge before the hold starts or the call returns.
PlxStatus BoardReset(PlxDeviceHandle handle)
{
    namespace bridge = regs::bridge;
    std::uint32_t cntrl = 0;
    PlxStatus status = PlxBarRead32(handle, bridge::kBar, bridge::kCntrl, &cntrl);
    if (status != PLX_STATUS_OK)
        return status;
    if (cntrl == regs::kAllOnes)
        return PLX_STATUS_CARD_GONE;
    std::uint32_t readBack = 0;
    const SignalsHeld held;
    status = PlxBarWrite32(handle, bridge::kBar, bridge::kCntrl, cntrl | bridge::kCntrlSoftwareReset);
    if (status == PLX_STATUS_OK)
        status = PlxBarRead32(handle, bridge::kBar, bridge::kCntrl, &readBack);
    if (status != PLX_STATUS_OK) {
        // The bit may have reached the bridge: it is cleared all the same.
        PlxBarWrite32(handle, bridge::kBar, bridge::kCntrl, cntrl & ~bridge::kCntrlSoftwareReset);
        return status;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(bridge::kResetHoldMicroseconds));
    status = PlxBarWrite32(handle, bridge::kBar, bridge::kCntrl, cntrl & ~bridge::kCntrlSoftwareReset);
    if (status == PLX_STATUS_OK)
        status = PlxBarRead32(handle, bridge::kBar, bridge::kCntrl, &readBack);
    if (status == PLX_STATUS_OK && readBack == regs::kAllOnes)
        return PLX_STATUS_CARD_GONE;
    return status;
}

} // namespace

extern "C" {

const char *PlxStatusText(PlxStatus status) { return bench::StatusText(status); }

void PlxSetCallObserver(PlxCallObserver observer, void *context) { Runtime::Get().Calls().SetObserver(observer, context); }

uint32_t PlxPciConfigRegisterRead(uint32_t bus, uint32_t slot, uint32_t offset, PlxStatus *status)
{
    Runtime &runtime = Runtime::Get();
    PlxStatus result = PLX_STATUS_INVALID_ARG;
    std::uint32_t value = 0xFFFFFFFF;
    if (InRange(bus, slot) && offset % 4 == 0 && offset < 256)
        value = runtime.Bus().ConfigRead(bus, slot, offset, result);
    if (status != nullptr)
        *status = result;
    if (runtime.Calls().Recording())
        runtime.Calls().Record(CallLine(runtime.Calls(), "PlxPciConfigRegisterRead")
                           .Number(bus)
                           .Number(slot)
                           .Number(offset)
                           .Text(StatusOut(status))
                           .Count(value));
    return value;
}

PlxStatus PlxPciDeviceOpen(DeviceLocation *location, PlxDeviceHandle *handle)
{
    Runtime &runtime = Runtime::Get();
    PlxStatus result = PLX_STATUS_NULL_PARAM;
    if (location != nullptr && handle != nullptr) {
        result = PLX_STATUS_NO_DEVICE;
        bench::Card *card = nullptr;
        if (InRange(location->busNumber, location->slotNumber))
            result = runtime.Bus().Open(location->busNumber, location->slotNumber, card);
        if (result == PLX_STATUS_OK && card->window && !card->bridgeChecked)
            CheckBridge(*card);
        if (result == PLX_STATUS_OK) {
            location->deviceId = card->deviceId;
            location->vendorId = card->vendorId;
            *handle = runtime.Register(*card);
        }
    }
    if (runtime.Calls().Recording())
        runtime.Calls().Record(CallLine(runtime.Calls(), "PlxPciDeviceOpen")
                           .Location(location)
                           .Text(handle != nullptr ? runtime.HandleName(*handle) : "null")
                           .Status(result));
    return result;
}

PlxStatus PlxPciBoardReset(PlxDeviceHandle handle)
{
    Runtime &runtime = Runtime::Get();
    const PlxStatus result = BoardReset(handle);
    if (runtime.Calls().Recording())
        runtime.Calls().Record(CallLine(runtime.Calls(), "PlxPciBoardReset").Text(runtime.HandleName(handle)).Status(result));
    return result;
}

} // extern "C"
