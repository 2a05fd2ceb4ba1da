// Runtime.h: the one bench that both device libraries share: the backend,
// the cards opened through it, the handle checks, and the record of calls
// (trace file and journal). Used by libPlxApi.so and libDalvo.so.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devices/PlxApi.h"
#include "platform/bench/Backend.h"
#include "platform/bench/Bench.h"

namespace bench {

class CallLine;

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

    // The record of calls.
    bool Recording() const { return m_journalOn || m_traceFd >= 0 || m_observer != nullptr; }
    // With only the trace and the observer on, a call allocates nothing
    // once the trace's text has grown to its longest line.
    void Record(CallLine &line);
    // The register trace (MASTERTEST_TRACE_REGISTERS=1 beside the trace
    // file): one line per 32-bit access, "W32 bar2+0x0000 = 0x1C0001A0",
    // all the lines of one call to the window written at once.
    bool TracingRegisters() const { return m_traceRegisters && m_traceFd >= 0; }
    void RecordAccesses(bool write, std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> values);
    void EnableJournal(bool on) { m_journalOn = on; }
    bool Journaling() const { return m_journalOn; }
    // The text that call lines are built in, kept with its capacity from
    // one call to the next (CallLine).
    std::string &SpareLine() { return m_spareLine; }
    // PlxSetCallObserver.
    void SetObserver(PlxCallObserver observer, void *context)
    {
        m_observer = observer;
        m_observerContext = context;
    }
    std::vector<Call> Journal() const { return {m_journal.begin(), m_journal.end()}; }
    std::uint64_t JournalDropped() const { return m_dropped; }
    void ClearJournal()
    {
        m_journal.clear();
        m_dropped = 0;
    }

    void AfterEmitterWrite(std::uint64_t k, std::function<void()> callback);
    // Counts an emitter FIFO write and runs the callback when its turn comes.
    void NoteEmitterWrite();

private:
    Runtime();
    void OpenTrace();
    // Microseconds since the first traced line.
    std::int64_t TraceTime();
    void WriteTrace(const std::string &text);

    std::unique_ptr<Backend> m_backend;
    std::vector<std::unique_ptr<PlxDevice>> m_handles; // every handle given out
    std::vector<PlxDevice *> m_live;                   // those of the current bench
    bool m_journalOn = false;
    PlxCallObserver m_observer = nullptr;
    void *m_observerContext = nullptr;
    std::deque<Call> m_journal;
    std::uint64_t m_dropped = 0;
    int m_traceFd = -1;
    std::string m_traceText; // reused from one traced call to the next
    std::string m_spareLine;
    bool m_traceRegisters = false;
    std::int64_t m_traceStart = -1; // microseconds of the first traced call
    std::uint64_t m_emitterWrites = 0;
    std::uint64_t m_callbackAt = 0;
    std::function<void()> m_callback;
};

} // namespace bench
