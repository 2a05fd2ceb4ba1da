// TraceWriter.cpp: the trace's ring and writing thread, drained at exit
// and on a signal that ends the process.
#include "platform/record/TraceWriter.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/card/EndingSignals.h"
#include "platform/card/Notice.h"
#include "platform/record/CallLine.h"

namespace bench {

// Every writer alive, for the exit, a signal and a fork, which reach them
// without a lock: a signal may come while one is held.
struct TraceWriters {
    static constexpr int kSlots = 16;
    static inline std::atomic<TraceWriter *> slots[kSlots];

    static void Add(TraceWriter *writer)
    {
        static const bool installed = [] {
            std::atexit(DrainAll);
            pthread_atfork(nullptr, nullptr, ForkedChild);
            DrainBeforeEndingSignals(&DrainWithinASignal);
            return true;
        }();
        (void)installed;
        for (auto &slot : slots) {
            TraceWriter *empty = nullptr;
            if (slot.compare_exchange_strong(empty, writer))
                return;
        }
    }

    static void Remove(TraceWriter *writer)
    {
        for (auto &slot : slots) {
            TraceWriter *mine = writer;
            if (slot.compare_exchange_strong(mine, nullptr))
                return;
        }
    }

    static void DrainAll()
    {
        for (auto &slot : slots)
            if (TraceWriter *writer = slot.load())
                writer->Drain();
    }

    // Only what a signal handler may do: atomic reads and a short sleep,
    // up to two seconds for the whole trace.
    static void DrainWithinASignal()
    {
        TraceWriter *writers[kSlots];
        std::uint32_t until[kSlots] = {};
        for (int i = 0; i < kSlots; ++i) {
            writers[i] = slots[i].load();
            if (writers[i] != nullptr)
                until[i] = writers[i]->m_head.load(std::memory_order_acquire);
        }
        for (int wait = 0; wait < 20000; ++wait) {
            bool done = true;
            for (int i = 0; i < kSlots; ++i)
                if (TraceWriter *writer = writers[i])
                    done = done && (!writer->Open() || writer->m_threadless.load() || writer->Taken(until[i]));
            if (done)
                break;
            const timespec pause{0, 100'000};
            nanosleep(&pause, nullptr);
        }
    }

    static void ForkedChild()
    {
        for (auto &slot : slots)
            if (TraceWriter *writer = slot.load())
                writer->m_threadless.store(true);
    }
};

TraceWriter::TraceWriter(int fd) : m_fd(fd), m_ring(new char[kCapacity])
{
    m_line.reserve(4096);
    m_data.reserve(4096);
    // The thread takes no signal, so a handler never waits on itself.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    m_thread = std::thread([this] { Run(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    TraceWriters::Add(this);
}

TraceWriter::~TraceWriter()
{
    TraceWriters::Remove(this);
    {
        const std::lock_guard lock(m_waking);
        m_stopping = true;
    }
    m_pushed.notify_one();
    m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

void TraceWriter::CopyIn(std::uint32_t at, const void *data, std::size_t size)
{
    const std::size_t offset = at & (kCapacity - 1);
    const std::size_t first = std::min<std::size_t>(size, kCapacity - offset);
    std::memcpy(m_ring.get() + offset, data, first);
    std::memcpy(m_ring.get(), static_cast<const char *>(data) + first, size - first);
}

void TraceWriter::CopyOut(std::uint32_t at, void *data, std::size_t size) const
{
    const std::size_t offset = at & (kCapacity - 1);
    const std::size_t first = std::min<std::size_t>(size, kCapacity - offset);
    std::memcpy(data, m_ring.get() + offset, first);
    std::memcpy(static_cast<char *>(data) + first, m_ring.get(), size - first);
}

bool TraceWriter::Taken(std::uint32_t position) const
{
    return std::int32_t(m_tail.load(std::memory_order_acquire) - position) >= 0;
}

void TraceWriter::Compose(std::string &text, Kind kind, std::int64_t time, std::string_view data)
{
    text.clear();
    if (kind == Kind::Lines) {
        text += data;
        return;
    }
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, time).ptr);
    text += ' ';
    if (kind == Kind::RawCall)
        FormatRawCall(data, text);
    else
        text += data;
    text += '\n';
}

void TraceWriter::Push(Kind kind, std::int64_t time, std::string_view data)
{
    if (!Open())
        return;
    if (m_threadless.load(std::memory_order_relaxed)) {
        std::string text;
        Compose(text, kind, time, data);
        Write(text);
        return;
    }
    const Header header{std::uint32_t(data.size()), kind, time};
    const std::uint32_t need = std::uint32_t(sizeof header + data.size());
    const std::lock_guard pushing(m_pushing);
    if (need > kCapacity) {
        // Larger than the whole ring (no call's line is): written here,
        // once the thread has written all before it.
        Drain();
        std::string text;
        Compose(text, kind, time, data);
        Write(text);
        return;
    }
    const std::uint32_t head = m_head.load(std::memory_order_relaxed);
    if (kCapacity - (head - m_tail.load(std::memory_order_acquire)) < need) {
        std::unique_lock lock(m_waking);
        m_taken.wait(lock, [&] { return !Open() || kCapacity - (head - m_tail.load()) >= need; });
        if (!Open())
            return;
    }
    CopyIn(head, &header, sizeof header);
    CopyIn(head + std::uint32_t(sizeof header), data.data(), data.size());
    m_head.store(head + need, std::memory_order_release);
    // Taken after the store: the thread either saw the entry before it
    // slept or sleeps already and is woken.
    { const std::lock_guard lock(m_waking); }
    m_pushed.notify_one();
}

void TraceWriter::Drain()
{
    if (m_threadless.load())
        return;
    const std::uint32_t until = m_head.load(std::memory_order_acquire);
    std::unique_lock lock(m_waking);
    m_taken.wait(lock, [&] { return !Open() || Taken(until); });
}

void TraceWriter::Run()
{
    for (;;) {
        const std::uint32_t tail = m_tail.load(std::memory_order_relaxed);
        if (m_head.load(std::memory_order_acquire) == tail) {
            std::unique_lock lock(m_waking);
            m_pushed.wait(lock, [&] { return m_stopping || m_head.load(std::memory_order_acquire) != tail; });
            if (m_head.load(std::memory_order_acquire) == tail)
                return; // stopping, and everything written
            continue;
        }
        Header header{};
        CopyOut(tail, &header, sizeof header);
        m_data.resize(header.size);
        CopyOut(tail + std::uint32_t(sizeof header), m_data.data(), header.size);
        if (Open()) {
            Compose(m_line, header.kind, header.time, m_data);
            Write(m_line);
        }
        m_tail.store(tail + std::uint32_t(sizeof header) + header.size, std::memory_order_release);
        { const std::lock_guard lock(m_waking); }
        m_taken.notify_all();
    }
}

// A write that takes only part of the text (a file size limit, a full
// disk) is followed by one for the rest; when that fails too, the cut line
// is told, once, and tracing stops, so the file never goes on after a line
// cut short.
void TraceWriter::Write(const std::string &text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(m_fd, text.data() + written, text.size() - written);
        if (n > 0) {
            written += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const std::string why = n < 0 ? std::strerror(errno) : "nothing more was taken";
        if (written == 0)
            Tell("the trace could not be written: " + why + "; tracing stops");
        else
            Tell("the trace was cut short after " + std::to_string(written) + " of " + std::to_string(text.size()) +
                 " bytes: " + why + "; tracing stops");
        {
            const std::lock_guard lock(m_waking);
            m_open = false;
        }
        m_taken.notify_all();
        return;
    }
}

} // namespace bench
