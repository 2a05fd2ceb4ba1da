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
    DALVO_FRAME_JTAG_TMS = 4   /* bits on TMS, TDI held high */
};

/* Word 1, the length word: the byte count in bits 7-0 (I2C byte slots or
 * JTAG bytes). Bits 8-16 are left to the console's length patch; the master
 * reads bits 7-0 only. */
#define DALVO_FRAME_COUNT_MASK 0xFFu

enum {
    DALVO_FRAME_HEADER_WORDS = 2,
    DALVO_FRAME_MAX_PAYLOAD_WORDS = DALVO_FRAME_WORDS - DALVO_FRAME_HEADER_WORDS,
    DALVO_FRAME_CELLS_PER_WORD = 4, /* cell 0 in bits 7-0 of a payload word */
    DALVO_FRAME_I2C_SLOT_CELLS = 9, /* an I2C byte: 8 data bits and the acknowledge */
    DALVO_FRAME_JTAG_BYTE_CELLS = 8, /* a JTAG byte, LSB first */
    /* Largest byte counts whose frame fits DALVO_FRAME_WORDS. */
    DALVO_FRAME_MAX_I2C_WRITE_BYTES = 112, /* 255 words */
    DALVO_FRAME_MAX_I2C_READ_BYTES = 111,  /* 255 words */
    DALVO_FRAME_MAX_JTAG_BYTES = 127       /* 256 words */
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
#define DALVO_CELL_RESERVED 0x30u /* always zero */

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

#endif
