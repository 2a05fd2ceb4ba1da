// BusRun.h: runs cell frames on one master and brings their replies back:
// the frames go to the emitter FIFO as room allows, the receiver FIFO is
// read as it fills, and every wait is bounded, so a job works alike on an
// instant bus, a timed one and a card.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/Dalvo.h"
#include "ops/Cards.h"
#include "rules/CellFrames.h"

namespace ops {

// What went to the bus and what came back, in order: the frame words
// written and the receiver FIFO words read, with the bus clock they ran at.
// A waveform (ops/Waveform.h) is drawn from it.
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
    // A bus that makes no progress for this long fails the job.
    std::chrono::milliseconds stallLimit{1000};
};

// The bus clocks a master starts with (docs/registers.md).
constexpr std::uint32_t kI2cClockHz = 100000;
constexpr std::uint32_t kTckClockHz = 1000000;

// Runs what `cells` holds (it is emptied) and unpacks the replies into the
// sampled levels, in bus order, appended to `samples`. Returns "" or what
// went wrong: a device call refused, a receiver FIFO that held words before
// the job, a bus that stalls, replies that do not match the frames.
std::string RunCells(const BusMaster &master, frame::CellFrames &cells, std::vector<bool> &samples);

// Eight samples, most significant first, as a byte.
std::uint8_t ByteOfSamples(const std::vector<bool> &samples, std::size_t at);

} // namespace ops
