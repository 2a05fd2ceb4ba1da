// BusLog.h: this session's device calls, as the device libraries report
// them to their call observer, kept for the Bus log window: the time, the
// call with its arguments and result, and its decode on the bus. The last
// kCapacity calls are kept in a ring whose texts are reused, so that a long
// FIFO run costs bounded memory and, once every entry has held a line as
// long as the loop's, no allocation. Taking a call does nothing else: the
// window reads the log when it refreshes, a few times a second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/Waveform.h"

class BusLog {
public:
    static constexpr std::size_t kCapacity = 1000;

    struct Entry {
        std::uint64_t number = 0; // counted from 0 since the session began
        std::int64_t micros = 0;  // since the first call of the session
        std::string line;         // "FUNCTION(ARG, ...) = RESULT"
    };

    BusLog() = default;
    ~BusLog();
    BusLog(const BusLog &) = delete;
    BusLog &operator=(const BusLog &) = delete;

    // Takes every device call from now on; Stop (or the end) lets go.
    void Start();
    void Stop();

    // The kept entries, oldest first.
    std::size_t Count() const { return m_count; }
    const Entry &At(std::size_t index) const { return m_ring[(m_oldest + index) % m_ring.size()]; }
    // Calls seen since the session began (or the last Clear), kept or not.
    std::uint64_t Seen() const { return m_next - m_firstOfSession; }
    void Clear();

    // The number the next call will take, and the kept entry of a number
    // (nullptr once the ring gave its place to a newer call, or after a
    // Clear).
    std::uint64_t NextNumber() const { return m_next; }
    const Entry *Find(std::uint64_t number) const;

    // Microseconds since the last FIFO write the log took (its end, as the
    // library reports the call); nothing before the first. A window that
    // refreshes during a FIFO run asks it how much of the pause is left.
    std::optional<std::int64_t> MicrosSinceFifoWrite() const;

    // The start-up scan's configuration reads: the session's first calls, as
    // long as they are PlxPciConfigRegisterRead. A later configuration read
    // (one the operator asked for) is not one of them.
    bool IsStartUpRead(std::uint64_t number) const { return number < m_startUpReadsEnd; }
    // How many of the kept entries are start-up reads.
    std::size_t StartUpReadsKept() const;

    // "   0.001020": seconds since the session's first call.
    static std::string TimeText(std::int64_t micros);
    // A line's call, "FUNCTION(ARG, ...)", and its result, what follows
    // " = "; a line of another form is all call.
    static std::string_view CallOf(std::string_view line);
    static std::string_view ResultOf(std::string_view line);

    // "  0.001020  PlxPciDeviceOpen(...) = 0x200 OK" and its decode lines,
    // each indented, each ending with a LF.
    static std::string EntryText(const Entry &entry);
    // Every kept entry, with a first line that says how many calls were not
    // kept.
    std::string Text() const;
    std::string Summary() const; // "12 calls" / "2400 calls, the last 1000 kept"

    // The frame a kept call holds, for its waveform: the words a FIFO write
    // sent, or the words a conversion or an I2C buffer read built. Nothing
    // for a call without frame words.
    //
    // A FIFO write's replies are the receiver words its own frames gave
    // back, one per sampling group (decode::RepliesOf). Its master's receiver
    // FIFO is followed through the log from the last point where it was
    // known empty (a reset of the master or of its card, a read that met an
    // empty word, the session's start): each write adds its frames' replies
    // behind those of the writes before it (a loopback write adds its words;
    // a full FIFO takes none), and each read takes words from the front. A
    // reply is known once a read took it; one not read, lost or not
    // followable (no such point kept, a write that failed before it) is not.
    struct Frame {
        std::vector<std::uint32_t> sent;
        std::vector<decode::Reply> replies; // as many as the frames give back
        bool written = false;            // a FIFO write (else only built)
        bool loopback = false;           // looped back: the bus never saw it
    };
    std::optional<Frame> FrameOf(std::uint64_t number) const;

private:
    void PairReplies(std::uint64_t number, const std::string &master, Frame &frame) const;
    static void Observe(const char *line, void *context);
    void Add(const char *line);

    std::vector<Entry> m_ring; // grows to kCapacity, then each new call takes the oldest's place
    std::size_t m_oldest = 0;
    std::size_t m_count = 0;
    std::uint64_t m_next = 0;
    std::uint64_t m_firstOfSession = 0;
    std::int64_t m_startMicros = -1;
    std::int64_t m_lastFifoWrite = -1; // micros of the last FIFO write
    bool m_started = false;
    // One past the last start-up read; the scan ends with the first call of
    // another kind.
    std::uint64_t m_startUpReadsEnd = 0;
    bool m_startUpScan = true;
};
