// PlxApi.cpp: libPlxApi.so: configuration reads and open on the default
// bench (the one MASTERTEST_BENCH chooses), and the reset of a card on the
// bench its handle belongs to; every call is recorded when a trace, the
// observer or the journal is on. The register window calls are in
// BarAccess.cpp.
#include "devices/PlxApi.h"

#include <chrono>
#include <thread>

#include "platform/registers/BridgeRegisters.h"
#include "platform/registers/MasterRegisters.h"
#include "platform/record/CallLine.h"
#include "platform/bench/Runtime.h"
#include "platform/card/SignalsHeld.h"
#include "platform/card/Status.h"

using bench::CallLine;
using bench::Runtime;
using bench::SignalsHeld;

namespace {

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
    // Every signal that can be held is held while the bridge holds the
    // local bus in reset: a handler that ran there, or a stop, would stretch
    // the hold, and a process ended there would leave the card in reset. The
    // faults an access itself raises stay open (SIGBUS tells a card that went
    // away during the reset, MappingGuard.h).
    const SignalsHeld held(SignalsHeld::AllButFaults());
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
    return Runtime::Get().ConfigRead(bus, slot, offset, status);
}

PlxStatus PlxPciDeviceOpen(DeviceLocation *location, PlxDeviceHandle *handle)
{
    return Runtime::Get().Open(location, handle);
}

PlxStatus PlxBenchCheck(char *reason, int32_t size)
{
    return Runtime::CheckDefault(reason, size);
}

PlxStatus PlxBenchSave(char *reason, int32_t size)
{
    return Runtime::SaveDefault(reason, size);
}

int32_t PlxPciList9030(PlxPciAddress *addresses, int32_t capacity)
{
    if (capacity < 0 || (addresses == nullptr && capacity > 0))
        return -1;
    return Runtime::Get().List9030(std::span(addresses, std::size_t(capacity)));
}

PlxStatus PlxPciProbe(DeviceLocation *location, PlxProbeStep *steps, int32_t capacity, int32_t *count,
                      PlxDeviceHandle *handle)
{
    if (location == nullptr || steps == nullptr || count == nullptr || handle == nullptr)
        return PLX_STATUS_NULL_PARAM;
    if (capacity < 0)
        return PLX_STATUS_INVALID_ARG;
    return Runtime::Get().Probe(*location, std::span(steps, std::size_t(capacity)), *count, *handle);
}

PlxStatus PlxPciBoardReset(PlxDeviceHandle handle)
{
    // Before every reset the card is looked for afresh: a reset of a card
    // that went, or that a driver took, would cut whatever now sits there.
    bench::Card *found = Runtime::CardOf(handle);
    const PlxStatus present = found != nullptr ? found->CheckPresence(true) : PlxStatus(PLX_STATUS_OK);
    const PlxStatus result = present != PLX_STATUS_OK ? present : BoardReset(handle);
    // The reset leaves every master's CONTROL at its reset value; after a
    // failed one it is read again before the next held frame.
    if (bench::Card *card = Runtime::CardOf(handle)) {
        card->control.fill(regs::master::kControlResetValue);
        card->controlKnown = result == PLX_STATUS_OK ? (1u << bench::kMastersPerCard) - 1 : 0;
    }
    bench::Recorder &calls = Runtime::Of(handle).Calls();
    if (calls.Recording())
        calls.Record(CallLine(calls, "PlxPciBoardReset").Text(Runtime::HandleName(handle)).Status(result));
    return result;
}

} // extern "C"
