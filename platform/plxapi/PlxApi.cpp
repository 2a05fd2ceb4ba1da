// PlxApi.cpp: libPlxApi.so: configuration reads, open and reset of the
// cards of the bench that MASTERTEST_BENCH chooses; every call is recorded
// when a trace or the journal is on. The register window calls are in
// BarAccess.cpp.
#include "devices/PlxApi.h"

#include <chrono>
#include <thread>

#include "platform/registers/BridgeRegisters.h"
#include "platform/record/CallLine.h"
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
    status = PlxBarWrite32(handle, bridge::kBar, bridge::kCntrl, cntrl | bridge::kCntrlSoftwareReset);
    if (status == PLX_STATUS_OK)
        status = PlxBarRead32(handle, bridge::kBar, bridge::kCntrl, &readBack);
    if (status != PLX_STATUS_OK)
        return status;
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
