// Waveform.h: frame words and the receiver words that came back, as the
// bus lines draw them: SCL and SDA, or TCK, TMS, TDI and TDO, a quarter of
// a bus clock at a time, with START, STOP, acknowledges, bytes and TAP
// states marked. The Bus log draws it and a VCD file (decode/Vcd.h) holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace decode {

// The bus clocks a master starts with (docs/registers.md).
constexpr std::uint32_t kI2cClockHz = 100000;
constexpr std::uint32_t kTckClockHz = 1000000;

enum class WaveBus : std::uint8_t { I2c, Jtag };

// A line's level from `quarter` on: '0', '1', or 'x' (not known: TDO where
// nothing was sampled, a level whose reply did not come back).
struct WaveEdge {
    std::int64_t quarter = 0;
    int signal = 0; // index in Waveform::signals
    char level = 'x';
};

struct WaveMark {
    enum class Type : std::uint8_t { Start, RepeatedStart, Stop, Ack, Nack, Byte, State };
    Type type = Type::Byte;
    std::int64_t quarter = 0; // where it begins
    std::int64_t span = 4;    // how long it lasts, in quarters
    std::string text;         // "S", "Sr", "P", "ACK", "NACK", "A0 W", "A5", "SHIFT-DR"
};

struct Waveform {
    WaveBus bus = WaveBus::I2c;
    std::uint32_t clockHz = 0;        // the bus clock: four quarters a period
    std::vector<std::string> signals; // "scl", "sda" or "tck", "tms", "tdi", "tdo"
    std::vector<WaveEdge> edges;      // in time order; each line starts at quarter 0
    std::vector<WaveMark> marks;      // in time order
    std::int64_t quarters = 0;        // the whole length
};

// One receiver word that a frame's samples gave back, or nothing where it
// is not known (it was never read, or the log no longer holds it).
using Reply = std::optional<std::uint32_t>;

// How many receiver words the frames in `sent` give back, in order: one per
// I2C byte slot or JTAG byte that samples (the console's kinds), one per
// group of samples of a cell frame.
std::size_t RepliesOf(std::span<const std::uint32_t> sent);

// The frames in `sent` (words that start no frame are passed over) on the
// bus of the first frame (frames of the other bus are left out), the k-th
// reply giving the samples of the k-th group (RepliesOf) of the frames in
// order. A reply not known, missing, or not of the kind its group gives
// back leaves that group's levels unknown. Every frame kind draws, the
// console's four as their cells do. `clockHz` 0 takes the master's
// starting clock of that bus.
Waveform WaveformOfReplies(std::span<const std::uint32_t> sent, std::span<const Reply> replies, std::uint32_t clockHz = 0);
// The same with every reply known.
Waveform WaveformOf(std::span<const std::uint32_t> sent, std::span<const std::uint32_t> received,
                    std::uint32_t clockHz = 0);

} // namespace decode
