// FrameDecoder.h: what Dalvo words mean on the bus (docs/frames.md): frame
// words as the master's emitter FIFO takes them, receiver FIFO words as they
// come back, and the status register. Used by the console's Bus log and by
// mastertest-cli; no Qt.
//
// The frame decoder walks the words as the master does: a zero word where a
// frame may start is idle, a word that starts no frame is skipped, a frame
// that does not decode is dropped after its header word (the next word is
// looked at again), and a whole frame runs. So what it reports is what the
// words will do on the bus, a malformed frame included: what it is, and the
// word and cell where it stops.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devices/DalvoFrame.h"

namespace decode {

// A frame's kind, from its header.
using FrameKind = dalvo::frame::Kind;

// One I2C byte slot: eight data cells and the acknowledge cell.
struct I2cSlot {
    // The byte the master drives, when all eight data cells drive a level.
    std::optional<std::uint8_t> driven;
    // True when all eight data cells release SDA and sample it (a read).
    bool read = false;
    // The nine cells as they stand, for slots that are neither.
    std::uint8_t cells[9] = {};
    enum class Ack : std::uint8_t { Listen, MasterAck, MasterNack, Other } ack = Ack::Listen;
};

// One JTAG byte: eight clocks, least significant bit first.
struct JtagByte {
    std::uint8_t tms = 0;
    std::uint8_t tdi = 0;
    std::uint8_t sampled = 0; // bit i set: TDO sampled at clock i
};

// A whole frame, or the part of one that decoded before it stops.
struct Frame {
    FrameKind kind = FrameKind::I2cWrite;
    std::size_t at = 0;         // index of its header word
    int words = 0;              // length the header gives (2 + payload)
    int count = 0;              // bits 7-0 of the length word (cell frames: replies)
    std::uint32_t lengthPatch = 0; // bits 8-31 of the length word, >> 8 (cell frames: bits 8-16)
    int cellCount = 0;          // cell frames: bits 17-26 of the length word
    bool start = false;         // I2C: begins with START
    bool stop = false;          // I2C: ends with STOP
    std::vector<I2cSlot> slots; // I2C
    std::vector<JtagByte> jtag; // JTAG
    std::vector<std::uint8_t> cells; // cell frames: every cell before the pads
    // Empty for a frame the master runs; otherwise what is wrong, and the
    // word and cell (0-3 within the word, -1 for the whole word) where the
    // decoding stopped.
    std::string error;
    std::size_t errorWord = 0;
    int errorCell = -1;

    bool Ok() const { return error.empty(); }
    // The bytes that built the frame: I2C write, the slots' driven bytes;
    // TDI, the TDI bytes; TMS, the TMS bytes. An I2C read gives its address
    // byte alone (ReadCount() gives the rest).
    std::vector<std::uint8_t> Bytes() const;
    // I2C read: the bytes the master reads (the slots after the address).
    int ReadCount() const;
};

// What a run of words from the emitter FIFO is, in order.
struct Item {
    enum class Type : std::uint8_t { Idle, NotAFrame, Frame } type = Type::Idle;
    std::size_t at = 0;    // first word
    std::size_t count = 0; // words it covers (a dropped frame: 1, its header)
    Frame frame;           // Type::Frame
};

std::vector<Item> DecodeFrameWords(std::span<const std::uint32_t> words);

// The console's length patch for a frame of `count` bytes of this kind, as
// the length word carries it >> 8: I2C n - 1 (nothing for n = 0), JTAG
// n | 0x100; an I2C read carries none.
std::optional<std::uint32_t> ConsoleLengthPatch(FrameKind kind, int count);

// One receiver FIFO word.
struct ReadBack {
    enum class Type : std::uint8_t { Empty, I2cByte, JtagTdo, I2cSamples, JtagSamples, Other } type = Type::Other;
    std::uint8_t byte = 0;
    bool nack = false; // I2C: the ninth level read high
    int samples = 0;         // a cell frame's group: 1-16 levels
    std::uint32_t levels = 0; // in the bus's order (docs/frames.md)
    bool passedOver = false;  // I2C: samples passed over after a NACK ended the transfer
};
ReadBack DecodeReadBack(std::uint32_t word);

// The status register.
struct Status {
    bool ack = false, nack = false, busError = false, rxOverflow = false, txOverflow = false, busy = false;
    int rxLevel = 0, txLevel = 0;
    std::uint32_t otherBits = 0; // bits with no meaning
};
Status DecodeStatus(std::uint32_t word);

// Texts, one line each.
std::string KindName(FrameKind kind); // "I2C write", "I2C read", "JTAG TDI", "JTAG TMS", "I2C cells", "JTAG cells"
// "S A0 W ack? 00 ack? 12 ack? P", "TMS 2F", "TDI 00 00 TDO?", ...; a cell
// frame's I2C slots as its bytes ("S A0 W ack? 00 ack? Sr A1 R ack? rd ACK rd
// NACK P"), its JTAG clocks as rows ("TMS 11111010 TDI 11111111 TDO? 00000000").
std::string BusEvents(const Frame &frame);
// One line per item: "words 0-11: I2C write, 4 bytes: S A0 W ack? ... P".
std::vector<std::string> DescribeFrameWords(std::span<const std::uint32_t> words);
// "1C0000A0 A0 ACK", "7D0000FF TDO FF", "FFFFFFFF empty"; a run of empty
// words at the end is one line ("FFFFFFFF x 28 empty").
std::vector<std::string> DescribeReadBack(std::span<const std::uint32_t> words);
// "401: ACK, receiver 4 words, emitter 0 words".
std::string DescribeStatus(std::uint32_t word);

} // namespace decode
