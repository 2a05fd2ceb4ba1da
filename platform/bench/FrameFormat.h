// FrameFormat.h: the Dalvo frame word format (docs/frames.md): encoding of
// I2C and JTAG byte lists into frame words and the decoding the simulated
// master does before it drives its buses.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace bench::frame {

// Word 0: signature in bits 31-24, kind in bits 23-16, payload words in 15-0.
constexpr std::uint32_t kSignature = 0xDA;
enum class Kind : std::uint8_t { I2cWrite = 1, I2cRead = 2, JtagTdi = 3, JtagTms = 4, I2cCells = 5, JtagCells = 6 };
// Word 1: the frame's byte count in bits 7-0. Bits 8-16 belong to the
// console's length patch and bits 17-31 are not used: the master ignores 8-31.
constexpr std::uint32_t kCountMask = 0xFF;

constexpr int kHeaderWords = 2;
constexpr int kMaxWords = 256;
constexpr int kMaxPayloadWords = kMaxWords - kHeaderWords;
constexpr int kCellsPerWord = 4;
constexpr int kMaxCells = kMaxPayloadWords * kCellsPerWord;

// Cells: bits 7-6 give the type; a bit cell is one clock.
constexpr std::uint8_t kCellTypeMask = 0xC0;
constexpr std::uint8_t kPad = 0x00;
constexpr std::uint8_t kBit = 0x40;
constexpr std::uint8_t kStart = 0x80;
constexpr std::uint8_t kStop = 0xC0;
// Bits of a bit cell.
constexpr std::uint8_t kData = 0x01;    // SDA (1 = released) or TDI
constexpr std::uint8_t kTms = 0x02;     // TMS
constexpr std::uint8_t kSample = 0x04;  // sample SDA or TDO into the receiver FIFO
constexpr std::uint8_t kRelease = 0x08; // the master lets SDA go (I2C)
constexpr std::uint8_t kReservedBits = 0x30; // zero in the console's four kinds
// Bits of a bit cell that only cell frames (kinds 05 and 06) use.
constexpr std::uint8_t kEndGroup = 0x10; // E: with S, the sample closes its group
constexpr std::uint8_t kNoClock = 0x20;  // N: JTAG only, TMS and TDI set, no TCK pulse

// Length word of a cell frame: replies (receiver FIFO words the frame gives)
// in bits 7-0, the cell count in bits 26-17; 8-16 stay the console's.
constexpr std::uint32_t kRepliesMask = 0xFF;
constexpr int kCellCountShift = 17;
constexpr std::uint32_t kCellCountMask = 0x3FF;
constexpr std::uint32_t kCellFrameUnusedBits = 0xF8000000;
constexpr int kMaxReplies = 255;
constexpr int kMaxGroupSamples = 16; // a group closes at its 16th sample

// Receiver FIFO word of a cell frame's sample group: tag in bits 31-24, the
// number of samples (1-16) in bits 20-16, the samples in bits 15-0: I2C
// most significant first (the last sample in bit 0), JTAG least
// significant first (the first sample in bit 0).
constexpr std::uint32_t kI2cCellsWordTag = 0x1E000000;
constexpr std::uint32_t kJtagCellsWordTag = 0x7E000000;
constexpr int kSampleCountShift = 16;
constexpr std::uint32_t kSampleCountMask = 0x1F;
constexpr std::uint32_t kSamplesMask = 0xFFFF;

constexpr int kI2cSlotCells = 9;  // 8 data bits and the acknowledge
constexpr int kJtagByteCells = 8; // LSB first

// Largest byte counts whose frame fits kMaxWords.
constexpr int kMaxI2cWriteBytes = 112; // 255 words
constexpr int kMaxI2cReadBytes = 111;  // 255 words
constexpr int kMaxJtagBytes = 127;     // 256 words

constexpr std::uint32_t I2cWriteWords(std::uint32_t n) { return 2 + (9 * n + 2 + 3) / 4; }
constexpr std::uint32_t I2cReadWords(std::uint32_t n) { return 2 + (9 * n + 11 + 3) / 4; }
constexpr std::uint32_t JtagWords(std::uint32_t n) { return 2 + 2 * n; }

using Words = std::span<std::uint32_t, kMaxWords>;

// Each encoder writes one whole frame from words[0] and returns its length
// in words. Byte counts above the maxima are cut to the maximum.
int EncodeI2cWrite(std::span<const std::uint8_t> bytes, Words words);
// START, `address` (read), `count` bytes acknowledged by the master except
// the last, STOP.
int EncodeI2cRead(std::uint8_t address, std::uint32_t count, Words words);
int EncodeJtag(Kind kind, std::span<const std::uint8_t> bytes, Words words);

// Total words of the frame that `header` starts, or 0 when it is no header.
int FrameLength(std::uint32_t header);

struct Decoded {
    Kind kind = Kind::I2cWrite;
    int count = 0; // I2C: byte slots; JTAG: bytes
    std::array<std::uint8_t, kMaxCells> cells{};
    int cellCount = 0; // cells before the pads
};

// Checks a whole frame (FrameLength(words[0]) words) and unpacks its cells.
// Returns "" or what is wrong with it.
std::string_view Decode(std::span<const std::uint32_t> words, Decoded &out);

} // namespace bench::frame
