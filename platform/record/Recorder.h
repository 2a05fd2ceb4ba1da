// Recorder.h: the record of device calls: the trace file, the call
// observer (PlxSetCallObserver) and the in-memory journal. A bench keeps
// one; the libraries hand it each call's line (CallLine), or with the trace
// alone on each call's raw arguments.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "devices/PlxApi.h"
#include "platform/record/Call.h"
#include "platform/record/TraceWriter.h"

namespace bench {

class CallLine;

class Recorder {
public:
    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // Opens the trace file MASTERTEST_TRACE names (and reads
    // MASTERTEST_TRACE_REGISTERS), if any; what cannot be opened is told
    // on stderr and leaves the trace off.
    void OpenTraceFromEnvironment();

    bool Recording() const { return m_journalOn || Tracing() || m_observer != nullptr || m_afterNext; }
    // Whether the trace is the only record on: a call then keeps only its
    // raw arguments, which the trace's writer makes into the line.
    bool TracingAlone() const { return Tracing() && !m_journalOn && m_observer == nullptr && !m_afterNext; }
    // With only the trace and the observer on, a call allocates nothing
    // once the trace's text has grown to its longest line.
    void Record(CallLine &line);
    // The register trace (MASTERTEST_TRACE_REGISTERS=1 beside the trace
    // file): one line per 32-bit access, "W32 bar2+0x0000 = 0x1C0001A0",
    // all the lines of one call to the window written at once.
    bool TracingRegisters() const { return m_traceRegisters && Tracing(); }
    void RecordAccesses(bool write, std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> values);

    void EnableJournal(bool on) { m_journalOn = on; }
    bool Journaling() const { return m_journalOn; }
    std::vector<Call> Journal() const { return {m_journal.begin(), m_journal.end()}; }
    std::uint64_t JournalDropped() const { return m_dropped; }
    void ClearJournal()
    {
        m_journal.clear();
        m_dropped = 0;
    }

    void SetObserver(PlxCallObserver observer, void *context)
    {
        m_observer = observer;
        m_observerContext = context;
    }

    // Runs `callback` once, right after the next call is recorded (the
    // call under way, when one is); null drops a pending one.
    void AfterNextCall(std::function<void()> callback) { m_afterNext = std::move(callback); }

    // The text that call lines are built in, kept with its capacity from
    // one call to the next (CallLine).
    std::string &SpareLine() { return m_spareLine; }

private:
    bool Tracing() const { return m_trace != nullptr && m_trace->Open(); }
    // Microseconds since the first traced line.
    std::int64_t TraceTime();

    bool m_journalOn = false;
    PlxCallObserver m_observer = nullptr;
    void *m_observerContext = nullptr;
    std::deque<Call> m_journal;
    std::uint64_t m_dropped = 0;
    // The lines are made and written off the calls, by the writer's thread.
    std::unique_ptr<TraceWriter> m_trace;
    std::string m_traceText; // reused from one traced call to the next
    std::string m_spareLine;
    bool m_traceRegisters = false;
    std::int64_t m_traceStart = -1; // microseconds of the first traced call
    std::function<void()> m_afterNext;
};

} // namespace bench
