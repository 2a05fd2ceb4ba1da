// BusLog.cpp: the session's device calls from the libraries' observer.
#include "app/BusLog.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "decode/TraceLine.h"
#include "devices/Dalvo.h"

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
constexpr std::string_view kReceiverRead = "VizuvaduridReceiverFIFORead";
constexpr std::string_view kReset = "VizuvaduridReset";
constexpr std::string_view kCtrlWrite = "VizuvaduridCtrlWrite";
constexpr std::string_view kBoardReset = "PlxPciBoardReset";

// True when `line` is a call of `function` whose first argument is
// `target` (a master "card@00:0A/m1", a card "card@00:0A").
bool CallsOn(std::string_view line, std::string_view function, std::string_view target)
{
    const std::size_t end = function.size() + 1 + target.size();
    return line.size() > end && line.starts_with(function) && line[function.size()] == '(' &&
           line.substr(function.size() + 1, target.size()) == target && (line[end] == ',' || line[end] == ')');
}

// A receiver read that gave at least one empty word: the FIFO was empty.
bool ReadMetEmpty(std::string_view line)
{
    const auto call = ParseTraceLine(line);
    const auto words = call && call->args.size() > 1 ? TraceWords(call->args[1]) : std::nullopt;
    return words && std::find(words->begin(), words->end(), DALVO_FIFO_EMPTY_WORD) != words->end();
}

// The loopback bit of a control write "VizuvaduridCtrlWrite(MASTER, 0x1)".
bool LoopbackOf(std::string_view line)
{
    const auto call = ParseTraceLine(line);
    if (!call || call->args.size() < 2)
        return false;
    return (std::strtoul(call->args[1].c_str(), nullptr, 16) & DALVO_CTRL_LOOPBACK) != 0;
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
        m_oldest = (m_oldest + 1) % kCapacity;
        --m_count;
    } else if (m_count == m_ring.size()) {
        m_ring.emplace_back();
    }
    Entry &entry = m_ring[(m_oldest + m_count++) % m_ring.size()];
    entry.number = m_next++;
    entry.micros = now - m_startMicros;
    entry.line.assign(line); // within the capacity it already has
    if (entry.line.starts_with(kFifoWrite))
        m_lastFifoWrite = entry.micros;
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

std::optional<std::int64_t> BusLog::MicrosSinceFifoWrite() const
{
    if (m_lastFifoWrite < 0)
        return std::nullopt;
    return NowMicros() - m_startMicros - m_lastFifoWrite;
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
    frame.replies.assign(decode::RepliesOf(frame.sent), std::nullopt);
    frame.written = call->function == kFifoWrite;
    if (frame.written)
        PairReplies(number, call->args[0], frame);
    return frame;
}

void BusLog::PairReplies(std::uint64_t number, const std::string &master, Frame &frame) const
{
    const std::string card = master.substr(0, master.find('/'));
    const auto emptied = [&](std::string_view line) {
        return CallsOn(line, kReset, master) || CallsOn(line, kBoardReset, card) ||
               (CallsOn(line, kReceiverRead, master) && ReadMetEmpty(line));
    };
    // Where the receiver FIFO was last known empty, and the control
    // register's loopback bit from there.
    const std::uint64_t oldest = At(0).number;
    std::uint64_t from = number;
    while (from > oldest && !emptied(Find(from - 1)->line))
        --from;
    if (from == oldest && oldest != 0)
        return; // the log no longer holds such a point
    bool loopback = false;
    for (std::uint64_t back = from; back > oldest; --back) {
        const std::string_view line = Find(back - 1)->line;
        if (CallsOn(line, kReset, master) || CallsOn(line, kBoardReset, card))
            break;
        if (CallsOn(line, kCtrlWrite, master)) {
            loopback = LoopbackOf(line);
            break;
        }
    }

    // The owner of each word the FIFO holds, oldest first: the index of one
    // of this frame's replies, or -1 for another write's.
    std::deque<std::int64_t> held;
    for (std::uint64_t at = from; at < m_next; ++at) {
        const Entry *entry = Find(at);
        if (entry == nullptr)
            return;
        const std::string_view line = entry->line;
        if (CallsOn(line, kReset, master) || CallsOn(line, kBoardReset, card)) {
            if (at > number)
                return;
            held.clear();
        } else if (CallsOn(line, kCtrlWrite, master)) {
            loopback = LoopbackOf(line);
        } else if (CallsOn(line, kFifoWrite, master) && at <= number) {
            // A later write queues behind this frame's replies: it moves none.
            if (!ResultOf(line).ends_with(" OK")) {
                // What a refused or cut write left in the FIFO is not known.
                return;
            }
            std::size_t adds = 0;
            if (at == number) {
                frame.loopback = loopback;
                adds = loopback ? frame.sent.size() : frame.replies.size();
            } else if (const auto call = ParseTraceLine(line); call && call->args.size() > 1) {
                const auto words = TraceWords(call->args[1]);
                adds = !words ? 0 : loopback ? words->size() : decode::RepliesOf(*words);
            }
            for (std::size_t i = 0; i < adds; ++i) {
                const bool ours = at == number && !loopback;
                if (held.size() < DALVO_RECEIVER_FIFO_WORDS)
                    held.push_back(ours ? std::int64_t(i) : -1); // a full FIFO drops the word
            }
        } else if (CallsOn(line, kReceiverRead, master)) {
            const auto call = ParseTraceLine(line);
            const auto words = call && call->args.size() > 1 ? TraceWords(call->args[1]) : std::nullopt;
            if (!words)
                continue;
            for (const std::uint32_t word : *words) {
                if (word == DALVO_FIFO_EMPTY_WORD) {
                    held.clear(); // what was still expected never came
                    break;
                }
                if (held.empty())
                    continue; // a word no write here explains
                const std::int64_t owner = held.front();
                held.pop_front();
                if (owner >= 0)
                    frame.replies[std::size_t(owner)] = word;
            }
        }
        if (at >= number && std::none_of(held.begin(), held.end(), [](std::int64_t owner) { return owner >= 0; }))
            return; // every reply of this frame is taken or lost
    }
}

std::string BusLog::Text() const
{
    std::string text = "Bus log: " + Summary() + "\n";
    for (std::size_t i = 0; i < m_count; ++i)
        text += EntryText(At(i));
    return text;
}
