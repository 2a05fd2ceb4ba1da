// FrameCells.h: the simulated master's reading of frame words
// (docs/frames.md): a frame checked and unpacked into its cells before the
// master drives its buses.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "devices/DalvoFrame.h"

namespace bench::frame {

// The format's constants, in the types the engine works in.
using namespace dalvo::frame;

constexpr int kMaxI2cWriteBytes = DALVO_FRAME_MAX_I2C_WRITE_BYTES;
constexpr int kMaxI2cReadBytes = DALVO_FRAME_MAX_I2C_READ_BYTES;
constexpr int kMaxJtagBytes = DALVO_FRAME_MAX_JTAG_BYTES;

// Total words of the frame that `header` starts, or 0 when it is no header.
int FrameLength(std::uint32_t header);

struct Decoded {
    Kind kind = Kind::I2cWrite;
    int count = 0; // I2C: byte slots; JTAG: bytes; cell frames: replies
    std::array<std::uint8_t, kMaxCells> cells{};
    int cellCount = 0; // cells before the pads
};

// Checks a whole frame (FrameLength(words[0]) words) and unpacks its cells.
// Returns "" or what is wrong with it.
std::string_view Decode(std::span<const std::uint32_t> words, Decoded &out);

} // namespace bench::frame
