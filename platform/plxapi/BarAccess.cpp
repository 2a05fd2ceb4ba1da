// BarAccess.cpp: libPlxApi.so's register window calls: 32-bit accesses at
// an offset of a BAR of an opened card, each checked before it reaches the
// card's window, and each written to the register trace when it is on.
#include <span>

#include "devices/PlxApi.h"
#include "platform/bench/Runtime.h"

using bench::Runtime;

namespace {

constexpr std::uint32_t kBars = 6;
constexpr int32_t kMaxPortCount = 4096;

// The window of the card behind `handle` when an access of `span` bytes at
// `offset` of `bar` may go on; otherwise why not. `device` is the handle's
// live device when it is one.
inline __attribute__((always_inline)) PlxStatus Admit(PlxDeviceHandle handle, std::uint32_t bar, std::uint32_t offset, std::uint32_t span,
                bench::RegisterWindow *&window, const PlxDevice *&device)
{
    device = Runtime::Find(handle);
    if (device == nullptr)
        return PLX_STATUS_INVALID_HANDLE;
    const bench::Card *card = device->card;
    if (bar >= kBars)
        return PLX_STATUS_INVALID_ARG;
    if (card->gone)
        return PLX_STATUS_CARD_GONE;
    if (card->taken)
        return PLX_STATUS_IN_USE;
    const std::uint32_t size = card->window ? card->window->BarSize(bar) : 0;
    if (size == 0 || (card->refusedBars & (1u << bar)) != 0)
        return card->barRefusal[bar] != 0 ? card->barRefusal[bar] : PlxStatus{PLX_STATUS_UNSUPPORTED};
    if (offset % 4 != 0 || offset >= size || size - offset < span)
        return PLX_STATUS_INVALID_ARG;
    window = card->window.get();
    return PLX_STATUS_OK;
}

// A port access: `count` words at one offset.
PlxStatus AdmitPort(PlxDeviceHandle handle, std::uint32_t bar, std::uint32_t offset, const void *words, int32_t count,
                    bench::RegisterWindow *&window, const PlxDevice *&device)
{
    device = nullptr;
    if (count < 0 || count > kMaxPortCount)
        return PLX_STATUS_INVALID_ARG;
    if (words == nullptr && count > 0)
        return PLX_STATUS_NULL_PARAM;
    return Admit(handle, bar, offset, 4, window, device);
}

// Traces the accesses made; a window that found the card gone marks it so,
// once, for every later access.
PlxStatus Done(const PlxDevice &device, PlxStatus status, bool write, std::uint32_t bar, std::uint32_t offset,
               std::span<const std::uint32_t> values)
{
    bench::Recorder &calls = device.runtime->Calls();
    if (calls.TracingRegisters())
        calls.RecordAccesses(write, bar, offset, values);
    if (status == PLX_STATUS_CARD_GONE)
        device.card->MarkGone(bar);
    return status;
}

} // namespace

extern "C" {

PlxStatus PlxBarRead32(PlxDeviceHandle handle, uint32_t bar, uint32_t offset, uint32_t *value)
{
    if (value == nullptr)
        return PLX_STATUS_NULL_PARAM;
    bench::RegisterWindow *window = nullptr;
    const PlxDevice *device = nullptr;
    PlxStatus status = Admit(handle, bar, offset, 4, window, device);
    if (status == PLX_STATUS_OK) {
        status = Done(*device, window->Read32(bar, offset, *value), false, bar, offset, std::span(value, 1));
    }
    if (status != PLX_STATUS_OK)
        *value = 0xFFFFFFFF;
    return status;
}

PlxStatus PlxBarWrite32(PlxDeviceHandle handle, uint32_t bar, uint32_t offset, uint32_t value)
{
    bench::RegisterWindow *window = nullptr;
    const PlxDevice *device = nullptr;
    PlxStatus status = Admit(handle, bar, offset, 4, window, device);
    if (status == PLX_STATUS_OK) {
        status = Done(*device, window->Write32(bar, offset, value), true, bar, offset, std::span(&value, 1));
    }
    return status;
}

PlxStatus PlxBarReadPort32(PlxDeviceHandle handle, uint32_t bar, uint32_t offset, uint32_t *words, int32_t count)
{
    bench::RegisterWindow *window = nullptr;
    const PlxDevice *device = nullptr;
    PlxStatus status = AdmitPort(handle, bar, offset, words, count, window, device);
    if (status == PLX_STATUS_INVALID_ARG && (count < 0 || count > kMaxPortCount))
        return status; // the count is not trusted: nothing is written
    const std::span out(words, std::size_t(words != nullptr ? count : 0));
    if (status == PLX_STATUS_OK && !out.empty()) {
        status = Done(*device, window->ReadPort32(bar, offset, out), false, bar, offset, out);
    }
    if (status != PLX_STATUS_OK)
        bench::FillRefusedRead(out);
    return status;
}

PlxStatus PlxBarWritePort32(PlxDeviceHandle handle, uint32_t bar, uint32_t offset, const uint32_t *words,
                            int32_t count)
{
    bench::RegisterWindow *window = nullptr;
    const PlxDevice *device = nullptr;
    PlxStatus status = AdmitPort(handle, bar, offset, words, count, window, device);
    const std::span in(words, std::size_t(status == PLX_STATUS_OK ? count : 0));
    if (status == PLX_STATUS_OK && !in.empty()) {
        status = Done(*device, window->WritePort32(bar, offset, in), true, bar, offset, in);
    }
    return status;
}

PlxStatus PlxBarWarmPort32(PlxDeviceHandle handle, uint32_t bar, uint32_t offset, const uint32_t *words,
                           int32_t count)
{
    bench::RegisterWindow *window = nullptr;
    const PlxDevice *device = nullptr;
    const PlxStatus status = AdmitPort(handle, bar, offset, words, count, window, device);
    if (status == PLX_STATUS_OK && count > 0)
        window->WarmPort32(bar, offset, std::span(words, std::size_t(count)));
    return status;
}

} // extern "C"
