// PlxApi.cpp: libPlxApi.so: configuration reads, open and reset of the
// cards of the bench that MASTERTEST_BENCH chooses; every call is recorded
// when a trace or the journal is on.
#include "PlxApi.h"

#include "CallLine.h"
#include "Runtime.h"
#include "Status.h"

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

} // namespace

extern "C" {

const char *PlxStatusText(PlxStatus status) { return bench::StatusText(status); }

uint32_t PlxPciConfigRegisterRead(uint32_t bus, uint32_t slot, uint32_t offset, PlxStatus *status)
{
    Runtime &runtime = Runtime::Get();
    PlxStatus result = PLX_STATUS_INVALID_ARG;
    std::uint32_t value = 0xFFFFFFFF;
    if (InRange(bus, slot) && offset % 4 == 0 && offset < 256)
        value = runtime.Bus().ConfigRead(bus, slot, offset, result);
    if (status != nullptr)
        *status = result;
    if (runtime.Recording())
        runtime.Record(CallLine("PlxPciConfigRegisterRead")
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
    if (runtime.Recording())
        runtime.Record(CallLine("PlxPciDeviceOpen")
                           .Location(location)
                           .Text(handle != nullptr ? runtime.HandleName(*handle) : "null")
                           .Status(result));
    return result;
}

PlxStatus PlxPciBoardReset(PlxDeviceHandle handle)
{
    Runtime &runtime = Runtime::Get();
    bench::Card *card = runtime.CardOf(handle);
    const PlxStatus result = card != nullptr ? runtime.Bus().Reset(*card) : PlxStatus{PLX_STATUS_INVALID_HANDLE};
    if (runtime.Recording())
        runtime.Record(CallLine("PlxPciBoardReset").Text(runtime.HandleName(handle)).Status(result));
    return result;
}

} // extern "C"
