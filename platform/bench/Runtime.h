// Runtime.h: the one bench that both device libraries share: the backend,
// the cards opened through it, handle and descriptor checks, and the record
// of calls (trace file and journal). Used by libPlxApi.so and libDalvo.so.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Backend.h"
#include "Bench.h"
#include "Dalvo.h"
#include "PlxApi.h"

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
    // unknown one. The pointer is compared, never followed, until found.
    PlxDeviceHandle Register(Card &card);
    Card *CardOf(PlxDeviceHandle handle) const;

    // Descriptors.
    void Fill(MasterDescriptor &descriptor, const Card &card, int master) const;
    // PLX_STATUS_OK and the card and master number, or why the descriptor is
    // refused (NULL_PARAM, NOT_INITIALISED).
    PlxStatus Resolve(const MasterDescriptor *descriptor, Card *&card, int &master) const;

    // Names used in the trace.
    std::string HandleName(PlxDeviceHandle handle) const;
    std::string DescriptorName(const MasterDescriptor *descriptor) const;

    // The record of calls.
    bool Recording() const { return m_journalOn || m_traceFd >= 0; }
    void Record(Call call);
    void EnableJournal(bool on) { m_journalOn = on; }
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
    std::uint32_t Check(std::uint32_t index, std::uint32_t master) const;

    std::unique_ptr<Backend> m_backend;
    std::vector<Card *> m_opened; // descriptor index -> card
    std::uint32_t m_generation = 1;
    bool m_journalOn = false;
    std::deque<Call> m_journal;
    std::uint64_t m_dropped = 0;
    int m_traceFd = -1;
    std::int64_t m_traceStart = -1; // microseconds of the first traced call
    std::uint64_t m_emitterWrites = 0;
    std::uint64_t m_callbackAt = 0;
    std::function<void()> m_callback;
};

} // namespace bench
