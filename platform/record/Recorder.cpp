// Recorder.cpp: the trace file, the observer and the journal.
#include "platform/record/Recorder.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/card/Notice.h"
#include "platform/record/CallLine.h"

namespace bench {

namespace {

std::int64_t Microseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The decimal digits of a trace time, written into `buffer`.
std::string_view Digits(char (&buffer)[24], std::int64_t value)
{
    return {buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr};
}

} // namespace

Recorder::~Recorder() = default;

// Opened without waiting, so that a named pipe with no reader cannot hold
// the start; only a regular file or a character device (a terminal,
// /dev/null) takes the trace.
void Recorder::OpenTraceFromEnvironment()
{
    const char *path = std::getenv("MASTERTEST_TRACE");
    if (path == nullptr || *path == '\0')
        return;
    const std::string shown = Printable(path);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A named pipe without a reader refuses a non-blocking open so.
        const char *why = errno == ENXIO ? "not a regular file or a character device" : std::strerror(errno);
        std::fprintf(stderr, "%s: MASTERTEST_TRACE=\"%s\": cannot open: %s; no trace is written\n", ProgramName(),
                     shown.c_str(), why);
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode))) {
        std::fprintf(stderr, "%s: MASTERTEST_TRACE=\"%s\": cannot open: not a regular file or a character device; "
                             "no trace is written\n",
                     ProgramName(), shown.c_str());
        ::close(fd);
        return;
    }
    // Lines are then written whole, waiting if the device must.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_trace = std::make_unique<TraceWriter>(fd);
    const char *registers = std::getenv("MASTERTEST_TRACE_REGISTERS");
    m_traceRegisters = registers != nullptr && std::string_view(registers) == "1";
}

std::int64_t Recorder::TraceTime()
{
    const std::int64_t now = Microseconds();
    if (m_traceStart < 0)
        m_traceStart = now;
    return now - m_traceStart;
}

void Recorder::Record(CallLine &line)
{
    // The line's time is taken now; the writer's thread makes the line
    // from the raw arguments, or writes the one made for the others here.
    if (Tracing()) {
        if (line.Raw())
            m_trace->Push(TraceWriter::Kind::RawCall, TraceTime(), line.RawRecord());
        else
            m_trace->Push(TraceWriter::Kind::CallLine, TraceTime(), line.Line());
    }
    if (m_observer != nullptr)
        m_observer(line.Line().c_str(), m_observerContext);
    if (m_journalOn) {
        if (m_journal.size() == kJournalCapacity) {
            m_journal.pop_front();
            ++m_dropped;
        }
        m_journal.push_back(line.TakeCall());
    }
    if (m_afterNext) {
        // Taken out first: the callback may set the next one.
        auto callback = std::move(m_afterNext);
        m_afterNext = nullptr;
        callback();
    }
}

void Recorder::RecordAccesses(bool write, std::uint32_t bar, std::uint32_t offset,
                              std::span<const std::uint32_t> values)
{
    char time[24];
    const std::string_view shown = Digits(time, TraceTime());
    m_traceText.clear();
    char line[64];
    for (const std::uint32_t value : values) {
        std::snprintf(line, sizeof line, " %s bar%u+0x%04X = 0x%08X\n", write ? "W32" : "R32", unsigned(bar),
                      unsigned(offset), unsigned(value));
        m_traceText += shown;
        m_traceText += line;
    }
    if (!m_traceText.empty())
        m_trace->Push(TraceWriter::Kind::Lines, 0, m_traceText);
}

} // namespace bench
