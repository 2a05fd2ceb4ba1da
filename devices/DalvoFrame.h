/* DalvoFrame.h: the Dalvo frame word format (docs/frames.md) as constants:
 * the header's signature and kinds, the cell types and bits, the word counts
 * and the receiver FIFO words, for C, C++ and Python (ctypes) users alike.
 * Constants only: no function, no library to link.
 */
#ifndef MASTERTEST_DEVICES_DALVOFRAME_H
#define MASTERTEST_DEVICES_DALVOFRAME_H

#include "Dalvo.h"

/* Word 0, the header: signature in bits 31-24, kind in bits 23-16, payload
 * words in bits 15-0. */
#define DALVO_FRAME_SIGNATURE 0xDAu
#define DALVO_FRAME_SIGNATURE_SHIFT 24
#define DALVO_FRAME_KIND_SHIFT 16
#define DALVO_FRAME_KIND_MASK 0xFFu
#define DALVO_FRAME_PAYLOAD_MASK 0xFFFFu

enum {
    DALVO_FRAME_I2C_WRITE = 1, /* an I2C write (and the buffer frame) */
    DALVO_FRAME_I2C_READ = 2,  /* an I2C read (the buffer read) */
    DALVO_FRAME_JTAG_TDI = 3,  /* bits shifted on TDI, TDO sampled */
    DALVO_FRAME_JTAG_TMS = 4,  /* bits on TMS, TDI held high */
    DALVO_FRAME_I2C_CELLS = 5, /* any I2C cells: repeated START, read slots, ... */
    DALVO_FRAME_JTAG_CELLS = 6 /* any JTAG cells: TMS, TDI and sampling per clock */
};

/* Word 1, the length word: the byte count in bits 7-0 (I2C byte slots or
 * JTAG bytes). Bits 8-16 are left to the console's length patch; the master
 * reads bits 7-0 only. */
#define DALVO_FRAME_COUNT_MASK 0xFFu

/* The length word of a cell frame: its replies (the receiver FIFO words it
 * gives) in bits 7-0, its cells before the pads in bits 26-17; bits 8-16
 * are the console's, as above; 27-31 zero. */
#define DALVO_FRAME_REPLIES_MASK 0xFFu
#define DALVO_FRAME_CELLS_SHIFT 17
#define DALVO_FRAME_CELLS_MASK 0x3FFu
#define DALVO_FRAME_CELL_UNUSED_BITS 0xF8000000u

enum {
    DALVO_FRAME_HEADER_WORDS = 2,
    DALVO_FRAME_MAX_PAYLOAD_WORDS = DALVO_FRAME_WORDS - DALVO_FRAME_HEADER_WORDS,
    DALVO_FRAME_CELLS_PER_WORD = 4, /* cell 0 in bits 7-0 of a payload word */
    DALVO_FRAME_I2C_SLOT_CELLS = 9, /* an I2C byte: 8 data bits and the acknowledge */
    DALVO_FRAME_JTAG_BYTE_CELLS = 8, /* a JTAG byte, LSB first */
    /* Largest byte counts whose frame fits DALVO_FRAME_WORDS. */
    DALVO_FRAME_MAX_I2C_WRITE_BYTES = 112, /* 255 words */
    DALVO_FRAME_MAX_I2C_READ_BYTES = 111,  /* 255 words */
    DALVO_FRAME_MAX_JTAG_BYTES = 127,      /* 256 words */
    DALVO_FRAME_MAX_CELLS = 1016,          /* a cell frame of 256 words */
    DALVO_FRAME_MAX_REPLIES = 255,         /* receiver words of one cell frame */
    DALVO_FRAME_GROUP_SAMPLES = 16         /* a sample group closes at its 16th sample */
};

/* Cells: bits 7-6 give the type; a bit cell is one clock. */
#define DALVO_CELL_TYPE_MASK 0xC0u
#define DALVO_CELL_PAD 0x00u   /* only after the last event */
#define DALVO_CELL_BIT 0x40u   /* one clock, with the flags below */
#define DALVO_CELL_START 0x80u /* I2C start condition */
#define DALVO_CELL_STOP 0xC0u  /* I2C stop condition */
/* Flags of a bit cell. */
#define DALVO_CELL_DATA 0x01u     /* SDA (1 = released) or TDI */
#define DALVO_CELL_TMS 0x02u      /* TMS */
#define DALVO_CELL_SAMPLE 0x04u   /* sample SDA or TDO into the receiver FIFO */
#define DALVO_CELL_RELEASE 0x08u  /* the master lets SDA go (I2C) */
#define DALVO_CELL_RESERVED 0x30u /* zero in the console's four kinds */
#define DALVO_CELL_END_GROUP 0x10u /* cell frames, with SAMPLE: the sample closes its group */
#define DALVO_CELL_NO_CLOCK 0x20u  /* JTAG cell frames: TMS and TDI set, no TCK pulse */
/* The same bit in I2C cell frames, with SAMPLE: a high level sampled here
 * (a NACK) ends the transfer: the master sends STOP at once and passes over
 * the cells up to and including the transfer's own STOP. */
#define DALVO_CELL_STOP_ON_NACK 0x20u

/* Words of the frame for N bytes (N at most the maxima above). */
#define DALVO_FRAME_I2C_WRITE_WORDS(n) (2u + (9u * (n) + 2u + 3u) / 4u)
#define DALVO_FRAME_I2C_READ_WORDS(n) (2u + (9u * (n) + 11u + 3u) / 4u)
#define DALVO_FRAME_JTAG_WORDS(n) (2u + 2u * (n))

/* Receiver FIFO words: one per sampled I2C byte slot (the tag, the ninth
 * level in bit 8, the data bits in 7-0) or JTAG byte (the tag, the TDO bits
 * in 7-0, the first cell in bit 0). */
#define DALVO_RX_I2C_TAG 0x1C000000u
#define DALVO_RX_I2C_TAG_MASK 0xFFFFFE00u
#define DALVO_RX_JTAG_TAG 0x7D000000u
#define DALVO_RX_JTAG_TAG_MASK 0xFFFFFF00u

/* A cell frame's sample group: the tag in bits 31-24, the number of samples
 * n (1-16) in bits 20-16, the samples in bits n-1..0: I2C the first in bit
 * n-1 (most significant first), JTAG the first in bit 0. */
#define DALVO_RX_I2C_CELLS_TAG 0x1E000000u
#define DALVO_RX_JTAG_CELLS_TAG 0x7E000000u
#define DALVO_RX_TAG_MASK 0xFF000000u
#define DALVO_RX_SAMPLE_COUNT_SHIFT 16
#define DALVO_RX_SAMPLE_COUNT_MASK 0x1Fu
#define DALVO_RX_SAMPLES_MASK 0xFFFFu
/* Set in a group word when some of its samples were passed over after a
 * NACK ended the transfer (DALVO_CELL_STOP_ON_NACK): those read 1, the
 * level of a released SDA. */
#define DALVO_RX_PASSED_OVER 0x00200000u

#ifdef __cplusplus
#include <cstdint>

/* The same constants in the types C++ code works in, named once for the
 * simulated master, the cell frame builder and the decoder alike. */
namespace dalvo::frame {

inline constexpr std::uint32_t kSignature = DALVO_FRAME_SIGNATURE;
enum class Kind : std::uint8_t {
    I2cWrite = DALVO_FRAME_I2C_WRITE,
    I2cRead = DALVO_FRAME_I2C_READ,
    JtagTdi = DALVO_FRAME_JTAG_TDI,
    JtagTms = DALVO_FRAME_JTAG_TMS,
    I2cCells = DALVO_FRAME_I2C_CELLS,
    JtagCells = DALVO_FRAME_JTAG_CELLS,
};
inline constexpr std::uint32_t kCountMask = DALVO_FRAME_COUNT_MASK;
inline constexpr int kCellCountShift = DALVO_FRAME_CELLS_SHIFT;
inline constexpr std::uint32_t kCellCountMask = DALVO_FRAME_CELLS_MASK;

inline constexpr int kHeaderWords = DALVO_FRAME_HEADER_WORDS;
inline constexpr int kMaxWords = DALVO_FRAME_WORDS;
inline constexpr int kMaxPayloadWords = DALVO_FRAME_MAX_PAYLOAD_WORDS;
inline constexpr int kCellsPerWord = DALVO_FRAME_CELLS_PER_WORD;
inline constexpr int kMaxCells = kMaxPayloadWords * kCellsPerWord;
inline constexpr int kMaxReplies = DALVO_FRAME_MAX_REPLIES;
inline constexpr int kGroupSamples = DALVO_FRAME_GROUP_SAMPLES;
inline constexpr int kI2cSlotCells = DALVO_FRAME_I2C_SLOT_CELLS;
inline constexpr int kJtagByteCells = DALVO_FRAME_JTAG_BYTE_CELLS;

inline constexpr std::uint8_t kCellTypeMask = DALVO_CELL_TYPE_MASK;
inline constexpr std::uint8_t kPad = DALVO_CELL_PAD;
inline constexpr std::uint8_t kBit = DALVO_CELL_BIT;
inline constexpr std::uint8_t kStart = DALVO_CELL_START;
inline constexpr std::uint8_t kStop = DALVO_CELL_STOP;
inline constexpr std::uint8_t kData = DALVO_CELL_DATA;
inline constexpr std::uint8_t kTms = DALVO_CELL_TMS;
inline constexpr std::uint8_t kSample = DALVO_CELL_SAMPLE;
inline constexpr std::uint8_t kRelease = DALVO_CELL_RELEASE;
inline constexpr std::uint8_t kReservedBits = DALVO_CELL_RESERVED;
inline constexpr std::uint8_t kEndGroup = DALVO_CELL_END_GROUP;
inline constexpr std::uint8_t kNoClock = DALVO_CELL_NO_CLOCK;
inline constexpr std::uint8_t kStopOnNack = DALVO_CELL_STOP_ON_NACK;
inline constexpr std::uint32_t kPassedOver = DALVO_RX_PASSED_OVER;

} // namespace dalvo::frame
#endif

#endif
