// BusRun.cpp: the frames of a job through the emitter FIFO, the replies out
// of the receiver FIFO, with a bound on every wait.
#include "ops/BusRun.h"

#include <time.h>

#include <algorithm>
#include <optional>

#include "ops/LoopPacer.h"

namespace ops {

namespace {

using Clock = std::chrono::steady_clock;

// Shifts the wanted field down to bit 0 and masks off the rest, so one status word yields both
// FIFO levels, depending on the shift passed in.
int Level(std::uint32_t status, int shift)
{
    return int((status >> shift) & DALVO_STATUS_LEVEL_MASK);
}

// The reply count sits in the second word of a frame, under a mask. A frame of one word or none
// has no such word and counts as giving no replies.
int RepliesOf(const std::vector<std::uint32_t> &frame)
{
    return frame.size() > 1 ? int(frame[1] & DALVO_FRAME_REPLIES_MASK) : 0;
}

// Leaves room for a host that is preempted or busy beside the job.
constexpr std::chrono::milliseconds kHostMargin{250};

int CellsOf(const std::vector<std::uint32_t> &frame)
{
    return frame.size() > 1 ? int(frame[1] >> DALVO_FRAME_CELLS_SHIFT & DALVO_FRAME_CELLS_MASK) : 0;
}

// The cells still to run of the frames written before `next`, when the
// emitter FIFO holds the last `txLevel` of their words: the frames wholly in
// the FIFO, and of the one the engine has begun, the cells of its payload
// words not yet taken. A word taken may still be running, so this is at
// most one word's cells short.
std::uint64_t CellsQueued(const std::vector<std::vector<std::uint32_t>> &frames, std::size_t next, int txLevel)
{
    std::uint64_t cells = 0;
    int left = txLevel;
    while (left > 0 && next > 0) {
        const auto &frame = frames[--next];
        const int words = int(frame.size());
        if (left >= words) {
            cells += std::uint64_t(CellsOf(frame));
            left -= words;
            continue;
        }
        const int payloadWords = std::max(words - frame::kHeaderWords, 0);
        const int taken = payloadWords - std::min(left, payloadWords);
        cells += std::uint64_t(std::max(CellsOf(frame) - taken * frame::kCellsPerWord, 0));
        break;
    }
    return cells;
}

// A wait shorter than this is not made: looking at the master again at
// once (a status read of a microsecond or two) idles the bus less than a
// wait that ends a little late.
constexpr long kWaitAtLeastNs = 10'000;
// A wait this long or shorter is made on the clock; a longer one sleeps to
// kWakeMarginNs before its end (a sleep wakes up to some tens of
// microseconds late) and waits out the rest on the clock. Either spin
// stays far below a scheduler slice.
constexpr long kSpinAtMostNs = 60'000;
constexpr long kWakeMarginNs = 60'000;
// Up to this many cells queued, a wait lasts until they have all run.
constexpr std::uint64_t kWholeWaitCells = 8 * frame::kCellsPerWord;
// The longest single wait, so that the stall check runs now and then.
constexpr std::chrono::milliseconds kLongestWait{20};

std::int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Waits `wait` from now, to the microsecond: the bus runs the cells queued
// meanwhile, and the job looks at the master again when they are done. The
// first wait that sleeps lowers the timer slack for the rest of the run
// (`slack`), so that its sleeps end on time rather than up to 50 us late; a
// run that never sleeps (a short one, an instant bus) makes no call for it.
void WaitForBus(std::chrono::nanoseconds wait, std::optional<FineTimerSlack> &slack)
{
    if (wait.count() < kWaitAtLeastNs)
        return;
    const std::int64_t end = MonotonicNs() + std::min<std::chrono::nanoseconds>(wait, kLongestWait).count();
    if (wait.count() > kSpinAtMostNs) {
        if (!slack)
            slack.emplace();
        const std::int64_t wake = end - kWakeMarginNs;
        const timespec at{time_t(wake / 1'000'000'000), long(wake % 1'000'000'000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    }
    while (MonotonicNs() < end) {
    }
}

// Runs the frames, reading every reply word into `replies`.
Failure RunFrames(const BusMaster &master, std::chrono::nanoseconds stallLimit,
                      const std::vector<std::vector<std::uint32_t>> &frames, std::vector<std::uint32_t> &replies)
{
    MasterDescriptor *descriptor = master.target.master;
    std::optional<FineTimerSlack> slack;
    std::uint32_t status = 0;
    PlxStatus result = VizuvaduridStatusRead(descriptor, &status);
    if (result != PLX_STATUS_OK)
        return CallFailure("VizuvaduridStatusRead", result);
    if (Level(status, DALVO_STATUS_RX_LEVEL_SHIFT) > 0)
        return BusFailure("the receiver FIFO holds " + std::to_string(Level(status, DALVO_STATUS_RX_LEVEL_SHIFT)) +
                          " words from earlier, which the job's replies would follow: read them or reset the card "
                          "first");
    // Flags are sticky: only those the job raises count.
    const std::uint32_t flagsBefore = status & (DALVO_STATUS_BUS_ERROR | DALVO_STATUS_RX_OVERFLOW);

    int expected = 0;
    for (const auto &frame : frames)
        expected += RepliesOf(frame);
    std::size_t next = 0;
    int written = 0; // replies of the frames written so far
    Clock::time_point lastProgress = Clock::now();
    int lastTxLevel = Level(status, DALVO_STATUS_TX_LEVEL_SHIFT);
    // The frames the run sends: those written so far, once it is stopped.
    std::size_t end = frames.size();
    bool stopped = false;
    Clock::time_point lastAsked = lastProgress;
    const auto stopNow = [&] {
        if (stopped || master.stopAsked == nullptr)
            return stopped;
        lastAsked = Clock::now();
        if ((*master.stopAsked)()) {
            stopped = true;
            end = next;
            expected = written;
        }
        return stopped;
    };
    for (;;) {
        bool progress = false;
        int txLevel = Level(status, DALVO_STATUS_TX_LEVEL_SHIFT);
        // The receiver FIFO never takes more than it holds: a frame goes out
        // only when its replies fit beside those not read yet.
        while (next < end && int(frames[next].size()) <= DALVO_EMITTER_FIFO_WORDS - txLevel &&
               written + RepliesOf(frames[next]) - int(replies.size()) <= DALVO_RECEIVER_FIFO_WORDS && !stopNow()) {
            const auto &frame = frames[next];
            result = VizuvaduridEmitterFIFOWrite(descriptor, frame.data(), std::int32_t(frame.size()));
            if (result != PLX_STATUS_OK)
                return CallFailure("VizuvaduridEmitterFIFOWrite", result);
            if (master.trace != nullptr)
                master.trace->sent.insert(master.trace->sent.end(), frame.begin(), frame.end());
            txLevel += int(frame.size());
            written += RepliesOf(frame);
            ++next;
            progress = true;
        }
        result = VizuvaduridStatusRead(descriptor, &status);
        if (result != PLX_STATUS_OK)
            return CallFailure("VizuvaduridStatusRead", result);
        const std::uint32_t raised = status & ~flagsBefore;
        if ((raised & DALVO_STATUS_BUS_ERROR) != 0)
            return BusFailure("the master dropped a frame of the job as malformed (BUS_ERROR)");
        if ((raised & DALVO_STATUS_RX_OVERFLOW) != 0)
            return BusFailure("the receiver FIFO overflowed: replies were lost");
        int rxLevel = Level(status, DALVO_STATUS_RX_LEVEL_SHIFT);
        while (rxLevel > 0) {
            std::uint32_t words[DALVO_FIFO_READ_WORDS];
            const int count = std::min(rxLevel, int(DALVO_FIFO_READ_WORDS));
            result = VizuvaduridReceiverFIFORead(descriptor, words, count);
            if (result != PLX_STATUS_OK)
                return CallFailure("VizuvaduridReceiverFIFORead", result);
            replies.insert(replies.end(), words, words + count);
            if (master.trace != nullptr)
                master.trace->received.insert(master.trace->received.end(), words, words + count);
            rxLevel -= count;
            progress = true;
        }
        if (int(replies.size()) > expected)
            return BusFailure("more words came back than the job's frames give (is loopback on?)");
        txLevel = Level(status, DALVO_STATUS_TX_LEVEL_SHIFT);
        if (next == end && int(replies.size()) == expected && txLevel == 0)
            return stopped ? BusFailure(kJobStopped) : Failure{};
        progress = progress || txLevel < lastTxLevel;
        lastTxLevel = txLevel;
        const Clock::time_point now = Clock::now();
        if (progress)
            lastProgress = now;
        else if (now - lastProgress > stallLimit)
            return StallFailure(txLevel > 0 ? "the emitter FIFO stopped draining (" + std::to_string(txLevel) +
                                                  " words waiting: is HOLD set in the control register?)"
                                            : "the bus stopped before the job's replies came back (" +
                                                  std::to_string(replies.size()) + " of " + std::to_string(expected) +
                                                  " words)");
        // A stop asked for (Ctrl+C in Python) is looked at while the bus runs.
        if (now - lastAsked >= kStopPoll)
            stopNow();
        // The bus takes its time: look again when half the cells queued
        // have run, so that the replies are read while the bus runs and
        // little is left to do after its last cell; with frames still to
        // go, sooner if the next one fits by then (its words beyond the room
        // drained). At least one word's cells: a word taken from the FIFO
        // may still be running.
        const std::uint64_t queued = CellsQueued(frames, next, txLevel);
        std::uint64_t cells = queued > kWholeWaitCells ? queued / 2 : queued;
        if (next < end) {
            const int beyond = int(frames[next].size()) - (DALVO_EMITTER_FIFO_WORDS - txLevel);
            if (beyond > 0)
                cells = std::min(cells, std::uint64_t(beyond) * frame::kCellsPerWord);
        }
        WaitForBus(BusTime(std::max<std::uint64_t>(cells, frame::kCellsPerWord), master.clockHz), slack);
    }
}

} // namespace

Failure BusClock(const MasterRef &master, frame::CellKind bus, std::optional<std::uint32_t> setHz,
                 std::uint32_t &clockHz)
{
    const std::int32_t line = bus == frame::CellKind::I2c ? DALVO_BUS_I2C : DALVO_BUS_JTAG;
    const PlxStatus result = VizuvaduridBusClock(master.master, line, setHz ? &*setHz : nullptr, &clockHz);
    return result == PLX_STATUS_OK ? Failure{} : CallFailure("VizuvaduridBusClock", result);
}

Failure KnowClock(BusMaster &master, frame::CellKind bus)
{
    if (master.clockHz != 0 || master.target.master == nullptr)
        return {};
    return BusClock(master.target, bus, std::nullopt, master.clockHz);
}

std::chrono::nanoseconds BusTime(std::uint64_t cells, std::uint32_t clockHz)
{
    // A clock of 0 counts as 1 Hz: the division stays defined and the result is a very long time
    // instead of none.
    const std::uint64_t hz = clockHz != 0 ? clockHz : 1;
    // Rounds up, so a wait is not cut short by a fraction: 1 cell at 3 Hz gives 333333334 ns. The
    // product fits 64 bits up to about 18 billion cells.
    return std::chrono::nanoseconds((cells * 1000000000ull + hz - 1) / hz);
}

std::chrono::nanoseconds StallLimit(std::uint32_t clockHz)
{
    constexpr std::uint64_t kLongestFrameCells = std::uint64_t(DALVO_FRAME_WORDS - frame::kHeaderWords) * frame::kCellsPerWord;
    // For example, if the longest frame had 1000 cells, at 100000 Hz it would take 10 ms, and the
    // limit would be 2 * 10 + 250 = 270 ms.
    return 2 * BusTime(kLongestFrameCells, clockHz) + kHostMargin;
}

namespace {

// The frames of `cells` run, their replies in `replies`, each holding the
// samples its frame took.
Failure RunReplies(const BusMaster &master, frame::CellFrames &cells, std::vector<std::uint32_t> &replies)
{
    if (master.target.master == nullptr)
        return BusFailure("no master");
    BusMaster clocked = master;
    if (Failure error = KnowClock(clocked, cells.Kind()))
        return error;
    const auto frames = cells.Take();
    const std::vector<int> &wanted = cells.ReplySamples();
    if (Failure error = RunFrames(clocked, StallLimit(clocked.clockHz), frames, replies))
        return error;
    for (std::size_t i = 0; i < replies.size(); ++i)
        if (i >= wanted.size() || int((replies[i] >> DALVO_RX_SAMPLE_COUNT_SHIFT) & DALVO_RX_SAMPLE_COUNT_MASK) != wanted[i])
            return BusFailure("reply word " + std::to_string(i + 1) + " does not hold the samples its frame took");
    return {};
}

} // namespace

Failure RunCellReplies(const BusMaster &master, frame::CellFrames &cells, std::vector<std::uint32_t> &replies,
                       std::size_t &samples)
{
    replies.clear();
    samples = 0;
    if (Failure error = RunReplies(master, cells, replies))
        return error;
    std::size_t good = 0;
    return BusFailure(std::string(frame::CellFrames::CheckReplies(cells.Kind(), replies, good, samples)));
}

Failure RunCells(const BusMaster &master, frame::CellFrames &cells, std::vector<bool> &samples)
{
    std::vector<std::uint32_t> replies;
    if (Failure error = RunReplies(master, cells, replies))
        return error;
    return BusFailure(std::string(frame::CellFrames::Samples(cells.Kind(), replies, samples)));
}

std::uint8_t ByteOfSamples(const std::vector<bool> &samples, std::size_t at)
{
    std::uint8_t byte = 0;
    // The first sample ends up in the top bit, and positions past the end read as 0: samples 1, 0,
    // 1 alone give 0xA0.
    for (std::size_t i = 0; i < 8; ++i)
        byte = std::uint8_t(byte << 1 | (at + i < samples.size() && samples[at + i] ? 1 : 0));
    return byte;
}

} // namespace ops
