// Runtime.h: the one bench that both device libraries share: the backend,
// the cards opened through it, the handle checks, and the record of calls
// (platform/record). Used by libPlxApi.so and libDalvo.so.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devices/PlxApi.h"
#include "platform/bench/Backends.h"
#include "platform/card/Backend.h"
#include "platform/record/Recorder.h"

namespace bench {

class Runtime {
public:
    // The bench; on first use it is made from MASTERTEST_BENCH, and a
    // malformed value ends the process with exit code 2.
    static Runtime &Get();

    // Replaces the backend (bench::Configure).
    std::string Configure(std::string_view value);

    Backend &Bus() { return *m_backend; }
    Card *FindCard(std::uint32_t bus, std::uint32_t slot) { return m_backend->Find(bus, slot); }

    // Handles: the card opened through the handle, or null for a null or
    // unknown one, or one of a bench since replaced. The pointer is
    // compared, never followed, until found. A handle's storage lives until
    // the process ends, so no later handle ever has the address of an
    // earlier one.
    PlxDeviceHandle Register(Card &card);
    Card *CardOf(PlxDeviceHandle handle) const
    {
        for (PlxDevice *device : m_live)
            if (device == handle)
                return device->card;
        return nullptr;
    }

    // Names used in the trace.
    std::string HandleName(PlxDeviceHandle handle) const;

    // The record of calls: trace, observer, journal.
    Recorder &Calls() { return m_calls; }

    void AfterEmitterWrite(std::uint64_t k, std::function<void()> callback);
    // Counts an emitter FIFO write and runs the callback when its turn comes.
    void NoteEmitterWrite();

private:
    Runtime();

    std::unique_ptr<Backend> m_backend;
    std::vector<std::unique_ptr<PlxDevice>> m_handles; // every handle given out
    std::vector<PlxDevice *> m_live;                   // those of the current bench
    Recorder m_calls;
    std::uint64_t m_emitterWrites = 0;
    std::uint64_t m_callbackAt = 0;
    std::function<void()> m_callback;
};

} // namespace bench
