// BusRun.cpp: the frames of a job through the emitter FIFO, the replies out
// of the receiver FIFO, with a bound on every wait.
#include "ops/BusRun.h"

#include <algorithm>
#include <thread>

namespace ops {

namespace {

using Clock = std::chrono::steady_clock;

int Level(std::uint32_t status, int shift)
{
    return int((status >> shift) & DALVO_STATUS_LEVEL_MASK);
}

std::string CallFailed(const char *call, PlxStatus status)
{
    return std::string(call) + " answered " + PlxStatusText(status);
}

int RepliesOf(const std::vector<std::uint32_t> &frame)
{
    return frame.size() > 1 ? int(frame[1] & DALVO_FRAME_REPLIES_MASK) : 0;
}

// Leaves room for a host that is preempted or busy beside the job.
constexpr std::chrono::milliseconds kHostMargin{250};

// Runs the frames, reading every reply word into `replies`.
std::string RunFrames(const BusMaster &master, std::chrono::nanoseconds stallLimit,
                      const std::vector<std::vector<std::uint32_t>> &frames, std::vector<std::uint32_t> &replies)
{
    MasterDescriptor *descriptor = master.target.master;
    std::uint32_t status = 0;
    PlxStatus result = VizuvaduridStatusRead(descriptor, &status);
    if (result != PLX_STATUS_OK)
        return CallFailed("VizuvaduridStatusRead", result);
    if (Level(status, DALVO_STATUS_RX_LEVEL_SHIFT) > 0)
        return "the receiver FIFO holds " + std::to_string(Level(status, DALVO_STATUS_RX_LEVEL_SHIFT)) +
               " words from earlier, which the job's replies would follow: read them or reset the card first";
    // Flags are sticky: only those the job raises count.
    const std::uint32_t flagsBefore = status & (DALVO_STATUS_BUS_ERROR | DALVO_STATUS_RX_OVERFLOW);

    int expected = 0;
    for (const auto &frame : frames)
        expected += RepliesOf(frame);
    std::size_t next = 0;
    int written = 0; // replies of the frames written so far
    Clock::time_point lastProgress = Clock::now();
    int lastTxLevel = Level(status, DALVO_STATUS_TX_LEVEL_SHIFT);
    for (;;) {
        bool progress = false;
        int txLevel = Level(status, DALVO_STATUS_TX_LEVEL_SHIFT);
        // The receiver FIFO never takes more than it holds: a frame goes out
        // only when its replies fit beside those not read yet.
        while (next < frames.size() &&
               int(frames[next].size()) <= DALVO_EMITTER_FIFO_WORDS - txLevel &&
               written + RepliesOf(frames[next]) - int(replies.size()) <= DALVO_RECEIVER_FIFO_WORDS) {
            if (master.stop != nullptr && *master.stop != 0)
                return kStoppedText;
            const auto &frame = frames[next];
            result = VizuvaduridEmitterFIFOWrite(descriptor, frame.data(), std::int32_t(frame.size()));
            if (result != PLX_STATUS_OK)
                return CallFailed("VizuvaduridEmitterFIFOWrite", result);
            if (master.trace != nullptr)
                master.trace->sent.insert(master.trace->sent.end(), frame.begin(), frame.end());
            txLevel += int(frame.size());
            written += RepliesOf(frame);
            ++next;
            progress = true;
        }
        result = VizuvaduridStatusRead(descriptor, &status);
        if (result != PLX_STATUS_OK)
            return CallFailed("VizuvaduridStatusRead", result);
        const std::uint32_t raised = status & ~flagsBefore;
        if ((raised & DALVO_STATUS_BUS_ERROR) != 0)
            return "the master dropped a frame of the job as malformed (BUS_ERROR)";
        if ((raised & DALVO_STATUS_RX_OVERFLOW) != 0)
            return "the receiver FIFO overflowed: replies were lost";
        int rxLevel = Level(status, DALVO_STATUS_RX_LEVEL_SHIFT);
        while (rxLevel > 0) {
            std::uint32_t words[DALVO_FIFO_READ_WORDS];
            const int count = std::min(rxLevel, int(DALVO_FIFO_READ_WORDS));
            result = VizuvaduridReceiverFIFORead(descriptor, words, count);
            if (result != PLX_STATUS_OK)
                return CallFailed("VizuvaduridReceiverFIFORead", result);
            replies.insert(replies.end(), words, words + count);
            if (master.trace != nullptr)
                master.trace->received.insert(master.trace->received.end(), words, words + count);
            rxLevel -= count;
            progress = true;
        }
        if (int(replies.size()) > expected)
            return "more words came back than the job's frames give (is loopback on?)";
        txLevel = Level(status, DALVO_STATUS_TX_LEVEL_SHIFT);
        if (next == frames.size() && int(replies.size()) == expected && txLevel == 0)
            return {};
        progress = progress || txLevel < lastTxLevel;
        lastTxLevel = txLevel;
        const Clock::time_point now = Clock::now();
        if (progress) {
            lastProgress = now;
        } else if (now - lastProgress > stallLimit) {
            return txLevel > 0 ? "the emitter FIFO stopped draining (" + std::to_string(txLevel) +
                                     " words waiting: is HOLD set in the control register?)"
                               : "the bus stopped before the job's replies came back (" +
                                     std::to_string(replies.size()) + " of " + std::to_string(expected) + " words)";
        } else {
            // The bus takes its time: look again a little later.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    }
}

} // namespace

std::string BusClock(const MasterRef &master, frame::CellKind bus, std::optional<std::uint32_t> setHz,
                     std::uint32_t &clockHz)
{
    const std::int32_t line = bus == frame::CellKind::I2c ? DALVO_BUS_I2C : DALVO_BUS_JTAG;
    const PlxStatus result = VizuvaduridBusClock(master.master, line, setHz ? &*setHz : nullptr, &clockHz);
    return result == PLX_STATUS_OK ? std::string() : CallFailed("VizuvaduridBusClock", result);
}

std::string KnowClock(BusMaster &master, frame::CellKind bus)
{
    if (master.clockHz != 0 || master.target.master == nullptr)
        return {};
    return BusClock(master.target, bus, std::nullopt, master.clockHz);
}

std::chrono::nanoseconds BusTime(std::uint64_t cells, std::uint32_t clockHz)
{
    const std::uint64_t hz = clockHz != 0 ? clockHz : 1;
    return std::chrono::nanoseconds((cells * 1000000000ull + hz - 1) / hz);
}

std::chrono::nanoseconds StallLimit(std::uint32_t clockHz)
{
    constexpr std::uint64_t kLongestFrameCells = std::uint64_t(DALVO_FRAME_WORDS - frame::kHeaderWords) * frame::kCellsPerWord;
    return 2 * BusTime(kLongestFrameCells, clockHz) + kHostMargin;
}

std::string RunCells(const BusMaster &master, frame::CellFrames &cells, std::vector<bool> &samples)
{
    if (master.target.master == nullptr)
        return "no master";
    BusMaster clocked = master;
    if (std::string error = KnowClock(clocked, cells.Kind()); !error.empty())
        return error;
    const auto frames = cells.Take();
    const std::vector<int> wanted = cells.ReplySamples();
    std::vector<std::uint32_t> replies;
    std::string error = RunFrames(master, StallLimit(clocked.clockHz), frames, replies);
    if (!error.empty())
        return error;
    for (std::size_t i = 0; i < replies.size(); ++i)
        if (i >= wanted.size() || int((replies[i] >> DALVO_RX_SAMPLE_COUNT_SHIFT) & DALVO_RX_SAMPLE_COUNT_MASK) != wanted[i])
            return "reply word " + std::to_string(i + 1) + " does not hold the samples its frame took";
    return std::string(frame::CellFrames::Samples(cells.Kind(), replies, samples));
}

std::uint8_t ByteOfSamples(const std::vector<bool> &samples, std::size_t at)
{
    std::uint8_t byte = 0;
    for (std::size_t i = 0; i < 8; ++i)
        byte = std::uint8_t(byte << 1 | (at + i < samples.size() && samples[at + i] ? 1 : 0));
    return byte;
}

} // namespace ops
