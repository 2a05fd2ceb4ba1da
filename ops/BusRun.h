// BusRun.h: runs cell frames on one master and brings their replies back:
// the frames go to the emitter FIFO as room allows, the receiver FIFO is
// read as it fills, and every wait is bounded, so a job works alike on an
// instant bus, a timed one and a card.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "decode/Waveform.h"
#include "devices/Dalvo.h"
#include "ops/Cards.h"
#include "ops/Failure.h"
#include "rules/CellFrames.h"

namespace ops {

// What went to the bus and what came back, in order: the frame words
// written and the receiver FIFO words read, with the bus clock they ran at.
// A waveform (decode/Waveform.h) is drawn from it.
struct BusTrace {
    std::vector<std::uint32_t> sent;
    std::vector<std::uint32_t> received;
    std::uint32_t clockHz = 0;
};

// The master a job runs on.
struct BusMaster {
    MasterRef target;
    // Given every frame's words and replies as they pass, when set.
    BusTrace *trace = nullptr;
    // The clock of the job's bus in Hz, as BusClock gives it; 0 has each run
    // of frames read it from the master. The waits are bounded from it.
    std::uint32_t clockHz = 0;
    // Asked, when set, before each frame goes out and every kStopPoll while
    // a run waits on the bus (Ctrl+C in a caller of its own): true stops the
    // job there. The frames written run on and their replies are read, so
    // the FIFOs hold nothing of the job, and the run fails with
    // kJobStopped (an I2C transfer is then left without its STOP). The tool
    // asks whether SIGINT or SIGTERM came, Python whether Ctrl+C did.
    const std::function<bool()> *stopAsked = nullptr;
};

constexpr std::chrono::milliseconds kStopPoll{20};
constexpr const char *kJobStopped = "the job was stopped";

// The clock of the master's I2C bus or JTAG port into `clockHz`, after
// setting it to `setHz` when given (0: the reset rate; the master holds
// other values to its range). Returns what went wrong, if anything.
Failure BusClock(const MasterRef &master, frame::CellKind bus, std::optional<std::uint32_t> setHz,
                     std::uint32_t &clockHz);

// Fills `master.clockHz` from the master when it is 0, so that a job of
// many runs reads it once. Returns what went wrong, if anything.
Failure KnowClock(BusMaster &master, frame::CellKind bus);

// How long `cells` bus cells take at `clockHz`.
std::chrono::nanoseconds BusTime(std::uint64_t cells, std::uint32_t clockHz);

// How long a bus may show no progress (no word taken from the emitter FIFO,
// none put in the receiver FIFO) before a run fails: twice the longest
// frame at the clock, and a margin for the host.
std::chrono::nanoseconds StallLimit(std::uint32_t clockHz);

// Runs what `cells` holds (it is emptied) and unpacks the replies into the
// sampled levels, in bus order, appended to `samples`. Returns what went
// wrong, if anything: a device call refused (its call and status), or with
// every call answered OK a receiver FIFO that held words before the job, a
// bus that stalls, replies that do not match the frames.
Failure RunCells(const BusMaster &master, frame::CellFrames &cells, std::vector<bool> &samples);

// As RunCells, for a caller that reads the samples out of the reply words
// itself: the replies, checked as RunCells checks them, into `replies`
// (emptied first), and their samples' count into `samples`.
Failure RunCellReplies(const BusMaster &master, frame::CellFrames &cells, std::vector<std::uint32_t> &replies,
                           std::size_t &samples);

// Eight samples, most significant first, as a byte.
std::uint8_t ByteOfSamples(const std::vector<bool> &samples, std::size_t at);

} // namespace ops
