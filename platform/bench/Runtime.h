// Runtime.h: one bench as both device libraries see it: the backend, the
// cards opened through it, and the record of calls (platform/record). The
// process has a default bench, made from MASTERTEST_BENCH, which the C
// functions that take no handle use; further benches are made through
// Bench.h. A handle carries the bench that opened it, so every call that
// takes a handle (or a descriptor holding one) reaches that bench. Used by
// libPlxApi.so and libDalvo.so.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "devices/PlxApi.h"
#include "platform/card/Backend.h"
#include "platform/card/ProbeSteps.h"
#include "platform/record/Recorder.h"

namespace bench {
class Runtime;
}

// The object a PlxDeviceHandle points to: the card and the bench that
// opened it. Handles live until the process ends, so no later handle ever
// has the address of an earlier one; a handle of a bench since replaced or
// destroyed is no longer live and is refused.
struct PlxDevice {
    bench::Runtime *runtime;
    bench::Card *card;
};

namespace bench {

class Runtime final : private CardEvents {
public:
    // The default bench; on first use it is made from MASTERTEST_BENCH (a
    // malformed value ends the process with exit code 2) and writes the
    // trace MASTERTEST_TRACE names.
    static Runtime &Get();
    // Makes the default bench as Get does, if it is not made yet; for a
    // malformed MASTERTEST_BENCH writes the message Get would and returns
    // false with its first line in `reason`, ending nothing.
    static bool TryDefault(std::string &reason);
    // PlxBenchCheck: TryDefault, its reason copied into the caller's text
    // (NUL-terminated, cut to `size`). Here, with the library's other
    // copies, so that libPlxApi.so calls no C string function itself.
    static PlxStatus CheckDefault(char *reason, std::int32_t size);
    // A fresh default bench from "", as a process starts with (the trace
    // MASTERTEST_TRACE names opened again): the one before is destroyed
    // with its journal, observer, callback and handles.
    static void ResetDefault();
    // A bench of its own from a MASTERTEST_BENCH value, with no trace; null
    // with the reason in `error` for a malformed value.
    static std::unique_ptr<Runtime> Make(std::string_view value, std::string &error);

    ~Runtime();
    Runtime(const Runtime &) = delete;
    Runtime &operator=(const Runtime &) = delete;

    // Replaces the backend (bench::Configure); the handles of the cards it
    // replaces are refused from then on.
    std::string Configure(std::string_view value);

    Card *FindCard(std::uint32_t bus, std::uint32_t slot) { return m_backend->Find(bus, slot); }

    // PlxPciConfigRegisterRead and PlxPciDeviceOpen on this bench, each
    // recorded.
    std::uint32_t ConfigRead(std::uint32_t bus, std::uint32_t slot, std::uint32_t offset, PlxStatus *status);
    PlxStatus Open(DeviceLocation *location, PlxDeviceHandle *handle);
    // PlxPciProbe's steps: the backend's own, then the registers through the
    // backend's window for reads (ProbeWindow); nothing is opened, and
    // `handle` is set to null.
    PlxStatus Probe(DeviceLocation &location, ProbeSteps &steps, PlxDeviceHandle &handle);
    // PlxPciProbe and PlxPciList9030 into their callers' arrays.
    PlxStatus Probe(DeviceLocation &location, std::span<PlxProbeStep> steps, std::int32_t &count,
                    PlxDeviceHandle &handle);
    std::int32_t List9030(std::span<PlxPciAddress> addresses);
    // PlxBenchSave: the default bench's kept states written and let go, if
    // the bench is made; the reason copied as CheckDefault copies it.
    static PlxStatus SaveDefault(char *reason, std::int32_t size);

    // The live device a handle stands for, or null for a null, unknown or
    // stale one. The pointer is compared, never followed, until found.
    static const PlxDevice *Find(PlxDeviceHandle handle)
    {
        // A driver's calls use one handle over and over.
        return handle != nullptr && handle == s_lastFound ? s_lastFound : FindLive(handle);
    }
    static Card *CardOf(PlxDeviceHandle handle)
    {
        const PlxDevice *device = Find(handle);
        return device != nullptr ? device->card : nullptr;
    }
    // The bench of a live handle; the default bench for any other, whose
    // record then holds the refused call.
    static Runtime &Of(PlxDeviceHandle handle)
    {
        const PlxDevice *device = Find(handle);
        return device != nullptr ? *device->runtime : Get();
    }
    // The name a handle has in the trace: "card@00:0A", "null",
    // "unknown@0x...".
    static std::string HandleName(PlxDeviceHandle handle);

    // The record of calls: trace, observer, journal.
    Recorder &Calls() { return m_calls; }

    // Runs `callback` once, right after the device call that makes the k-th
    // write (k >= 1, counted from now) to an emitter FIFO port of one of
    // this bench's simulated masters has been recorded.
    void AfterEmitterWrite(std::uint64_t k, std::function<void()> callback);

private:
    static const PlxDevice *FindLive(PlxDeviceHandle handle);
    static void ForgetHandlesInChild();
    // The device Find gave last, until the handles of its bench are
    // forgotten.
    static const PlxDevice *s_lastFound;

    explicit Runtime(std::unique_ptr<Backend> backend);
    PlxDeviceHandle Register(Card &card);
    void ForgetHandles();
    void EmitterFifoWritten() override;

    std::unique_ptr<Backend> m_backend;
    Recorder m_calls;
    std::uint64_t m_emitterWrites = 0;
    std::uint64_t m_callbackAt = 0;
    std::function<void()> m_callback;
};

} // namespace bench
