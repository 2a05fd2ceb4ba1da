// Vcd.cpp: the VCD text of a waveform, and its file.
#include "decode/Vcd.h"

#include <iterator>

namespace decode {

namespace {

struct TimeBase {
    const char *unit; // the timescale
    std::uint64_t picoseconds;
};
constexpr TimeBase kBases[] = {{"1 s", 1000000000000ull}, {"100 ms", 100000000000ull}, {"10 ms", 10000000000ull},
                               {"1 ms", 1000000000ull},    {"100 us", 100000000ull},     {"10 us", 10000000ull},
                               {"1 us", 1000000ull},       {"100 ns", 100000ull},        {"10 ns", 10000ull},
                               {"1 ns", 1000ull},          {"100 ps", 100ull},           {"10 ps", 10ull},
                               {"1 ps", 1ull}};

} // namespace

std::string VcdText(const Waveform &wave)
{
    // The coarsest timescale that counts a quarter clock period exactly
    // (to the picosecond), so a reader makes no more samples than needed.
    const std::uint64_t hz = wave.clockHz != 0 ? wave.clockHz : 1;
    const std::uint64_t quarterPs = (1000000000000ull + 2 * hz) / (4 * hz);
    const TimeBase *base = &kBases[std::size(kBases) - 1];
    for (const TimeBase &candidate : kBases)
        if (quarterPs % candidate.picoseconds == 0) {
            base = &candidate;
            break;
        }
    const std::uint64_t ticks = quarterPs / base->picoseconds;

    std::string text = "$version mastertest $end\n";
    text += "$comment bus clock " + std::to_string(wave.clockHz) + " Hz $end\n";
    text += std::string("$timescale ") + base->unit + " $end\n";
    text += std::string("$scope module ") + (wave.bus == WaveBus::I2c ? "i2c" : "jtag") + " $end\n";
    for (std::size_t s = 0; s < wave.signals.size(); ++s)
        text += "$var wire 1 " + std::string(1, char('!' + s)) + " " + wave.signals[s] + " $end\n";
    text += "$upscope $end\n$enddefinitions $end\n";
    std::int64_t at = -1;
    for (const WaveEdge &edge : wave.edges) {
        if (edge.quarter != at) {
            at = edge.quarter;
            text += "#" + std::to_string(std::uint64_t(at) * ticks) + "\n";
        }
        text += edge.level;
        text += char('!' + edge.signal);
        text += '\n';
    }
    // The end of the last cell, so a viewer shows it whole.
    if (wave.quarters > at)
        text += "#" + std::to_string(std::uint64_t(wave.quarters) * ticks) + "\n";
    return text;
}

} // namespace decode
