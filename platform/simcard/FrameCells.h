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

// The format's constants (devices/DalvoFrame.h) in the types the engine
// works in.
constexpr std::uint32_t kSignature = DALVO_FRAME_SIGNATURE;
enum class Kind : std::uint8_t {
    I2cWrite = DALVO_FRAME_I2C_WRITE,
    I2cRead = DALVO_FRAME_I2C_READ,
    JtagTdi = DALVO_FRAME_JTAG_TDI,
    JtagTms = DALVO_FRAME_JTAG_TMS,
    I2cCells = DALVO_FRAME_I2C_CELLS,
    JtagCells = DALVO_FRAME_JTAG_CELLS,
};
constexpr std::uint32_t kCountMask = DALVO_FRAME_COUNT_MASK;

constexpr int kHeaderWords = DALVO_FRAME_HEADER_WORDS;
constexpr int kMaxWords = DALVO_FRAME_WORDS;
constexpr int kMaxPayloadWords = DALVO_FRAME_MAX_PAYLOAD_WORDS;
constexpr int kCellsPerWord = DALVO_FRAME_CELLS_PER_WORD;
constexpr int kMaxCells = kMaxPayloadWords * kCellsPerWord;

constexpr std::uint8_t kCellTypeMask = DALVO_CELL_TYPE_MASK;
constexpr std::uint8_t kPad = DALVO_CELL_PAD;
constexpr std::uint8_t kBit = DALVO_CELL_BIT;
constexpr std::uint8_t kStart = DALVO_CELL_START;
constexpr std::uint8_t kStop = DALVO_CELL_STOP;
constexpr std::uint8_t kData = DALVO_CELL_DATA;
constexpr std::uint8_t kTms = DALVO_CELL_TMS;
constexpr std::uint8_t kSample = DALVO_CELL_SAMPLE;
constexpr std::uint8_t kRelease = DALVO_CELL_RELEASE;
constexpr std::uint8_t kReservedBits = DALVO_CELL_RESERVED;
constexpr std::uint8_t kEndGroup = DALVO_CELL_END_GROUP;
constexpr std::uint8_t kNoClock = DALVO_CELL_NO_CLOCK;
constexpr int kMaxReplies = DALVO_FRAME_MAX_REPLIES;
constexpr int kGroupSamples = DALVO_FRAME_GROUP_SAMPLES;

constexpr int kI2cSlotCells = DALVO_FRAME_I2C_SLOT_CELLS;
constexpr int kJtagByteCells = DALVO_FRAME_JTAG_BYTE_CELLS;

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
