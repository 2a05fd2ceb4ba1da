// BusLog.cpp: the session's device calls from the libraries' observer.
#include "app/BusLog.h"

#include <time.h>

#include <algorithm>
#include <cstdio>

#include "devices/Dalvo.h"
#include "rules/TraceLine.h"

namespace {

// Turns the text lines that the device libraries hand to their call observer into numbered, timed
// entries in a ring, and reads them back as text or as frame words. Start registers the object
// itself as the observer's context, so each reported line reaches Add through Observe until Stop.
// Call numbers run on without gaps, which lets Find turn a number into a ring position by
// subtraction. FrameOf and EntryText parse a stored line only when asked, so taking a call stays
// cheap.
constexpr std::string_view kConfigRead = "PlxPciConfigRegisterRead(";
constexpr std::string_view kResultMark = ") = ";

// The calls whose frame words the waveform draws, and the argument that
// holds them.
struct FrameCall {
    std::string_view function;
    std::size_t wordsArg;
};
constexpr FrameCall kFrameCalls[] = {
    {"VizuvaduridEmitterFIFOWrite", 1}, {"I2ctoDalvo", 1}, {"TditoDalvo", 1}, {"TmstoDalvo", 1}, {"I2cBufferRead", 2},
};
constexpr std::string_view kFifoWrite = "VizuvaduridEmitterFIFOWrite";

// The bracket must follow the name at once, so a longer name with the same beginning does not
// match; the strict size test keeps that index inside the line.
bool Calls(std::string_view line, std::string_view function)
{
    return line.size() > function.size() && line.starts_with(function) && line[function.size()] == '(';
}

// The monotonic clock does not jump when the system time is set, so differences between entries
// stay true.
std::int64_t NowMicros()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

// The observer holds a bare pointer to this object, so it has to be let go before the object ends.
BusLog::~BusLog()
{
    Stop();
}

void BusLog::Start()
{
    PlxSetCallObserver(&BusLog::Observe, this);
    m_started = true;
}

void BusLog::Stop()
{
    // A log that was not started leaves the observer alone, which may belong to another.
    if (m_started)
        PlxSetCallObserver(nullptr, nullptr);
    m_started = false;
}

void BusLog::Observe(const char *line, void *context)
{
    static_cast<BusLog *>(context)->Add(line);
}

void BusLog::Add(const char *line)
{
    const std::int64_t now = NowMicros();
    if (m_startMicros < 0)
        m_startMicros = now;
    // Full: the oldest gives its place. After a Clear the entries already
    // made are filled again before the ring grows.
    if (m_count == kCapacity) {
        // With 1000 entries and the oldest at 999, the oldest becomes 0 and the count 999, so the
        // new entry lands at (0 + 999) % 1000 = 999, the place just given up.
        m_oldest = (m_oldest + 1) % kCapacity;
        --m_count;
    } else if (m_count == m_ring.size()) {
        // The ring grows only while m_oldest is 0, since that moves only once the ring is full;
        // the new slot is therefore the next in order.
        m_ring.emplace_back();
    }
    Entry &entry = m_ring[(m_oldest + m_count++) % m_ring.size()];
    entry.number = m_next++;
    entry.micros = now - m_startMicros;
    entry.line.assign(line); // within the capacity it already has
    if (m_startUpScan) {
        if (entry.line.starts_with(kConfigRead))
            m_startUpReadsEnd = entry.number + 1;
        else
            m_startUpScan = false;
    }
}

// m_next, the start time and the start-up scan carry on, so a number held from before never comes
// to mean a newer call.
void BusLog::Clear()
{
    m_oldest = 0;
    m_count = 0; // the texts keep their capacity
    m_firstOfSession = m_next;
}

const BusLog::Entry *BusLog::Find(std::uint64_t number) const
{
    // The empty test comes first: At takes a remainder by the ring's size, which is zero before
    // the first call.
    if (m_count == 0 || number < At(0).number || number >= m_next)
        return nullptr;
    return &At(static_cast<std::size_t>(number - At(0).number));
}

std::size_t BusLog::StartUpReadsKept() const
{
    // With start-up reads 0 to 299 and 120 as the oldest kept number, 300 - 120 = 180 are left.
    const std::uint64_t first = m_count == 0 ? m_next : At(0).number;
    return first < m_startUpReadsEnd ? static_cast<std::size_t>(m_startUpReadsEnd - first) : 0;
}

std::string BusLog::TimeText(std::int64_t micros)
{
    char time[32];
    std::snprintf(time, sizeof time, "%4lld.%06lld", static_cast<long long>(micros / 1000000),
                  static_cast<long long>(micros % 1000000));
    return time;
}

std::string_view BusLog::CallOf(std::string_view line)
{
    // The last mark is taken, so the same characters inside an argument stay part of the call; the
    // + 1 keeps the closing bracket.
    const std::size_t mark = line.rfind(kResultMark);
    return mark == std::string_view::npos ? line : line.substr(0, mark + 1);
}

std::string_view BusLog::ResultOf(std::string_view line)
{
    const std::size_t mark = line.rfind(kResultMark);
    return mark == std::string_view::npos ? std::string_view() : line.substr(mark + kResultMark.size());
}

std::string BusLog::EntryText(const Entry &entry)
{
    std::string text = TimeText(entry.micros) + "  " + entry.line + "\n";
    if (const auto call = ParseTraceLine(entry.line))
        for (const std::string &line : DecodeTraceCall(*call))
            text += "             " + line + "\n";
    return text;
}

std::string BusLog::Summary() const
{
    const std::uint64_t seen = Seen();
    std::string text = std::to_string(seen) + (seen == 1 ? " call" : " calls");
    if (seen > m_count)
        text += ", the last " + std::to_string(m_count) + " kept";
    return text;
}

std::optional<BusLog::Frame> BusLog::FrameOf(std::uint64_t number) const
{
    const Entry *entry = Find(number);
    if (entry == nullptr)
        return std::nullopt;
    const auto call = ParseTraceLine(entry->line);
    if (!call)
        return std::nullopt;
    const auto kind = std::find_if(std::begin(kFrameCalls), std::end(kFrameCalls),
                                   [&](const FrameCall &frameCall) { return frameCall.function == call->function; });
    if (kind == std::end(kFrameCalls) || kind->wordsArg >= call->args.size())
        return std::nullopt;
    auto words = TraceWords(call->args[kind->wordsArg]);
    if (!words || words->empty())
        return std::nullopt;
    Frame frame;
    frame.sent = std::move(*words);
    if (call->function != kFifoWrite)
        return frame;
    // What came back: the master's receiver reads after the write, until
    // the master takes another frame or is reset.
    const std::string &master = call->args[0];
    // Reads by other masters in between are passed over, and several reads by this one add up in
    // call order.
    for (std::uint64_t later = number + 1; later < m_next; ++later) {
        const Entry *next = Find(later);
        if (next == nullptr)
            break;
        const std::string_view line = next->line;
        // Tested before any master is compared, so a board reset ends the search whichever master
        // sent the frame.
        if (Calls(line, "PlxPciBoardReset"))
            break;
        const bool write = Calls(line, kFifoWrite);
        const bool reset = Calls(line, "VizuvaduridReset");
        const bool read = Calls(line, "VizuvaduridReceiverFIFORead");
        // These prefix tests spare the parser the lines that cannot matter.
        if (!write && !reset && !read)
            continue;
        const auto laterCall = ParseTraceLine(line);
        if (!laterCall || laterCall->args.empty() || laterCall->args[0] != master)
            continue;
        if (!read)
            break;
        if (laterCall->args.size() < 2)
            continue;
        if (const auto back = TraceWords(laterCall->args[1]))
            for (const std::uint32_t word : *back)
                if (word != DALVO_FIFO_EMPTY_WORD)
                    frame.received.push_back(word);
    }
    return frame;
}

std::string BusLog::Text() const
{
    std::string text = "Bus log: " + Summary() + "\n";
    for (std::size_t i = 0; i < m_count; ++i)
        text += EntryText(At(i));
    return text;
}
