// TraceWriter.h: the trace file's writer: entries handed over by the calls
// into a ring reserved once, made into lines and written by a thread of its
// own, in order, one write() per line; what was handed over is written
// before the process exits or dies of a signal.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace bench {

class TraceWriter {
public:
    // What an entry holds: a call's raw record (CallLine::RawRecord), a
    // call's finished line (both written "TIME LINE\n"), or whole lines,
    // written as they are.
    enum class Kind : std::uint8_t { RawCall, CallLine, Lines };

    // Takes `fd`, open for writing, and starts the thread.
    explicit TraceWriter(int fd);
    // Writes what is left, then closes the file.
    ~TraceWriter();
    TraceWriter(const TraceWriter &) = delete;
    TraceWriter &operator=(const TraceWriter &) = delete;

    // False once a write failed: the failure was told and the trace stopped.
    bool Open() const { return m_open.load(std::memory_order_relaxed); }

    // Hands one entry over, `time` its microseconds; waits while the ring
    // is full. Allocation-free.
    void Push(Kind kind, std::int64_t time, std::string_view data);

    // Waits until everything handed over so far is written (or the trace
    // stopped). Before a signal's default action ends the process, every
    // open trace is drained the same way by the drain it registers
    // (EndingSignals.h), two seconds at most.
    void Drain();

private:
    struct Header {
        std::uint32_t size; // of the data after it
        Kind kind;
        std::int64_t time;
    };
    static constexpr std::uint32_t kCapacity = 1u << 21; // a power of two

    void Run();
    // Writes `text` whole; on a failure tells it once and stops the trace.
    void Write(const std::string &text);
    void CopyIn(std::uint32_t at, const void *data, std::size_t size);
    void CopyOut(std::uint32_t at, void *data, std::size_t size) const;
    // Makes the entry's text: "TIME LINE\n", or the lines as they are.
    static void Compose(std::string &text, Kind kind, std::int64_t time, std::string_view data);
    // Whether the thread has written everything before `position`.
    bool Taken(std::uint32_t position) const;

    friend struct TraceWriters;

    int m_fd;
    // Set in a child forked from the process that started the thread: the
    // child has no such thread, and writes its own lines as they come.
    std::atomic<bool> m_threadless{false};
    std::unique_ptr<char[]> m_ring;
    // Positions in the ring, counted on and wrapping: m_head where the next
    // entry goes, m_tail where the thread takes the next one.
    std::atomic<std::uint32_t> m_head{0};
    std::atomic<std::uint32_t> m_tail{0};
    std::atomic<bool> m_open{true};
    std::atomic<bool> m_stopping{false};
    std::mutex m_pushing; // one entry at a time goes in
    // The thread sleeps on m_pushed while the ring is empty; a full ring's
    // caller, and Drain, on m_taken.
    std::mutex m_waking;
    std::condition_variable m_pushed;
    std::condition_variable m_taken;
    std::string m_line;   // the thread's
    std::string m_data;   // the thread's copy of the entry
    std::thread m_thread;
};

} // namespace bench
