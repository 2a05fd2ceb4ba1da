/* Dalvo.h: C interface of the master library (libDalvo.so) that drives the
 * four Vizuvadurid serial-bus masters of a card opened with PlxApi.h, and
 * converts I2C and JTAG byte lists into Dalvo frame words (docs/frames.md).
 *
 * Contract
 * - A MasterDescriptor is storage the caller provides, zero-filled;
 *   VizuvaduridInit fills it and every master call takes its address. The
 *   caller never reads or writes its bytes. A descriptor that VizuvaduridInit
 *   never filled is refused with PLX_STATUS_NOT_INITIALISED.
 * - Each master call is a short sequence of 32-bit accesses to the
 *   master's register block in BAR2 (docs/registers.md), made through
 *   PlxApi.h's window calls only: the same on the simulated card and on a
 *   real one. A card whose BAR2 cannot be reached has its masters refused
 *   with the status of BAR2's refusal (PlxApi.h's window calls:
 *   PLX_STATUS_BAD_SETUP, PLX_STATUS_NO_ACCESS, PLX_STATUS_UNSUPPORTED).
 * - A register that reads all ones means the card no longer answers:
 *   PLX_STATUS_CARD_GONE; so does a card whose files say it left, and
 *   PLX_STATUS_IN_USE one a kernel driver took after its open: the master
 *   calls look at the card's files at most every few ms, VizuvaduridReset
 *   before each reset. No wait on a register lasts more than 10 ms:
 *   PLX_STATUS_TIMEOUT.
 * - Frame word buffers hold DALVO_FRAME_WORDS words; no call writes more.
 * - Results are PlxStatus codes (PlxApi.h), except the three conversions,
 *   which return the number of frame words written from word 0 on.
 */
#ifndef MASTERTEST_DEVICES_DALVO_H
#define MASTERTEST_DEVICES_DALVO_H

#include <stdint.h>

#include "PlxApi.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DALVO_FRAME_WORDS = 256, /* capacity of every frame word buffer */
    DALVO_FIFO_READ_WORDS = 32 /* words of one receiver FIFO read */
};

/* The master (docs/registers.md). */
enum {
    DALVO_EMITTER_FIFO_WORDS = 512,  /* emitter FIFO depth */
    DALVO_RECEIVER_FIFO_WORDS = 512, /* receiver FIFO depth */
    DALVO_I2C_BUFFER_BYTES = 256,    /* I2C buffer */
    DALVO_JTAG_BUFFER_BYTES = 256,   /* each of the TDI and TMS buffers */
    DALVO_I2C_MODE_EEPROM = 64,      /* I2C buffer mode: the EEPROM at 0xA0/0xA1 */
    DALVO_JTAG_MODE_REPLACE = 0,     /* JTAG buffer mode: replace the buffer's content */
    DALVO_I2C_BUFFER_FRAME = 0x80    /* first byte of an I2C frame that writes the I2C buffer out */
};

/* What VizuvaduridReceiverFIFORead gives for each word beyond those waiting. */
#define DALVO_FIFO_EMPTY_WORD 0xFFFFFFFFu

/* Status register (VizuvaduridStatusRead). Flags are sticky until a reset. */
#define DALVO_STATUS_ACK 0x00000001u         /* the last I2C acknowledge slot read low */
#define DALVO_STATUS_NACK 0x00000002u        /* the last I2C acknowledge slot read high */
#define DALVO_STATUS_BUS_ERROR 0x00000004u   /* a malformed or incomplete frame was dropped */
#define DALVO_STATUS_RX_OVERFLOW 0x00000008u /* receiver FIFO full: words were lost */
#define DALVO_STATUS_TX_OVERFLOW 0x00000010u /* emitter FIFO full: words were refused */
#define DALVO_STATUS_BUSY 0x00000020u        /* the frame engine is running a frame */
#define DALVO_STATUS_RX_LEVEL_SHIFT 8        /* bits 8-17: words in the receiver FIFO */
#define DALVO_STATUS_TX_LEVEL_SHIFT 20       /* bits 20-29: words in the emitter FIFO */
#define DALVO_STATUS_LEVEL_MASK 0x3FFu

/* Control register (VizuvaduridCtrlWrite); other bits are ignored. */
#define DALVO_CTRL_LOOPBACK 0x01u /* emitted words come back in the receiver FIFO */
#define DALVO_CTRL_HOLD 0x02u     /* frames wait in the emitter FIFO until HOLD is cleared */

/* 24 bytes of library-private state per master. */
typedef struct MasterDescriptor {
    uint32_t opaque[6];
} MasterDescriptor;

/* Argument of the four buffer functions. On a 64-bit platform `master` is a
 * native 8-byte pointer, so `option` sits at offset 8 (offset 4 on a 32-bit
 * platform). `option` is always 0 from the console. */
typedef struct BufferRef {
    MasterDescriptor *master;
    uint8_t option;
} BufferRef;

/* Every master call below refuses, before it touches anything: a null
 * descriptor (PLX_STATUS_NULL_PARAM), one VizuvaduridInit never filled
 * (PLX_STATUS_NOT_INITIALISED, also for one of a bench since replaced), a
 * master of a card whose BAR2 cannot be reached (PLX_STATUS_UNSUPPORTED),
 * and counts out of their range (PLX_STATUS_INVALID_ARG). */

/* Master number 1..4 of the card behind `device`. PLX_STATUS_INVALID_HANDLE
 * for a null or unknown handle, PLX_STATUS_INVALID_ARG for another number;
 * a refused init leaves the descriptor zero-filled. Reads the master's
 * STATUS once: PLX_STATUS_CARD_GONE when it reads all ones; that and
 * PLX_STATUS_UNSUPPORTED leave the descriptor filled, so that every later
 * call tells why it fails. */
PlxStatus VizuvaduridInit(MasterDescriptor *master, int32_t masterNumber, PlxDeviceHandle device);
/* Empties both FIFOs, clears status and control, puts the buses idle and
 * the TAP in Test-Logic-Reset; the buffers keep their bytes.
 * PLX_STATUS_TIMEOUT when the card still shows the reset running after
 * 10 ms. */
PlxStatus VizuvaduridReset(MasterDescriptor *master);
/* Appends `count` (0..DALVO_FRAME_WORDS) words to the emitter FIFO;
 * PLX_STATUS_FIFO_FULL when some did not fit (they are dropped). The words
 * go in with CONTROL.HOLD set, and CONTROL is then written back as the
 * caller last set it (VizuvaduridCtrlWrite, a reset, or what the open
 * found), never with a HOLD the caller did not set: one register read (of
 * STATUS) a frame. Signals that would end or stop the process wait until
 * CONTROL is written back. */
PlxStatus VizuvaduridEmitterFIFOWrite(MasterDescriptor *master, const uint32_t *words, int32_t count);
/* Readies the VizuvaduridEmitterFIFOWrite of these words that comes soon:
 * a timed loop calls it late in its pause, since after a long sleep the same
 * write runs several times slower with its code and data out of the caches.
 * It runs the write's own work short of the card: the checks, the words
 * read, the call's line built when calls are being recorded, the window
 * readied (PlxBarWarmPort32). It accesses no register and is not recorded
 * (trace, observer, journal); a refused descriptor or count does nothing. */
void VizuvaduridEmitterFIFOWarm(MasterDescriptor *master, const uint32_t *words, int32_t count);
/* Takes up to `count` (0..DALVO_FIFO_READ_WORDS) words from the receiver FIFO;
 * always writes all `count` words, an empty FIFO reading as DALVO_FIFO_EMPTY_WORD
 * (and every word of a read refused for its descriptor). A count out of
 * range writes nothing. */
PlxStatus VizuvaduridReceiverFIFORead(MasterDescriptor *master, uint32_t *words, int32_t count);
/* Always writes *status: 0 when the call is refused, 0xFFFFFFFF (as read)
 * when the card is gone. */
PlxStatus VizuvaduridStatusRead(MasterDescriptor *master, uint32_t *status);
/* DALVO_CTRL_* bits. */
PlxStatus VizuvaduridCtrlWrite(MasterDescriptor *master, uint32_t value);

/* Bus clocks (docs/registers.md, I2C_CLOCK and TCK_CLOCK). */
enum {
    DALVO_BUS_I2C = 0, /* the I2C bus: SCL */
    DALVO_BUS_JTAG = 1 /* the JTAG port: TCK */
};
/* The clock of the master's I2C bus or JTAG port. With `setHz` not null,
 * *setHz goes to the bus's clock register first: 0 puts back the reset rate
 * (100 kHz for I2C, 1 MHz for TCK); another value the card holds to its
 * range (1 kHz to 5 MHz for I2C, 1 kHz to 50 MHz for TCK). A frame already
 * running keeps the clock it started with; a master reset keeps the clocks.
 * Then the register is read back, and *clockHz (when `clockHz` is not null)
 * receives the clock in Hz the bus runs at from now on: the reset rate for a
 * register that reads 0, and 0 when the call is refused.
 * PLX_STATUS_INVALID_ARG for another `bus` (nothing is written);
 * PLX_STATUS_CARD_GONE when the register reads all ones. Either pointer may
 * be null: with both null the call only checks that the master answers. */
PlxStatus VizuvaduridBusClock(MasterDescriptor *master, int32_t bus, const uint32_t *setHz, uint32_t *clockHz);

/* Conversions: `count` bytes (0 allowed) into frame words from word 0 on.
 * Return the number of words written (never more than DALVO_FRAME_WORDS),
 * or 0 for a null word pointer, a null byte pointer with a count above 0,
 * or a negative count. A list longer than a frame holds is cut to the
 * longest that fits: 112 bytes for I2C, 127 for TDI and TMS. */
int32_t I2ctoDalvo(const uint8_t *bytes, uint32_t *words, int32_t count);
int32_t TditoDalvo(const uint8_t *bytes, uint32_t *words, int32_t count);
int32_t TmstoDalvo(const uint8_t *bytes, uint32_t *words, int32_t count);

/* I2C buffer (docs/frames.md). `mode` must be DALVO_I2C_MODE_EEPROM (64) and
 * `ref->option` 0, or PLX_STATUS_INVALID_ARG. I2cBufferRead writes the frame
 * that reads `count` bytes from the EEPROM into the buffer and the receiver
 * FIFO (2 + ceil((9 count + 11) / 4) words); above 111 bytes it writes the
 * frame of 111 and answers PLX_STATUS_INVALID_ARG. I2cBufferWrite replaces
 * the buffer with `count` (0..DALVO_I2C_BUFFER_BYTES) bytes, which an I2C
 * frame starting with DALVO_I2C_BUFFER_FRAME writes out. */
PlxStatus I2cBufferRead(BufferRef *ref, int32_t mode, uint32_t *words, uint32_t count);
PlxStatus I2cBufferWrite(BufferRef *ref, int32_t mode, const uint8_t *bytes, int32_t count);
/* JTAG buffers: `mode` must be DALVO_JTAG_MODE_REPLACE (0); the bytes
 * (0..DALVO_JTAG_BUFFER_BYTES) replace the buffer's content. */
PlxStatus JtagBufTDIWrite(BufferRef *ref, int32_t mode, const uint8_t *bytes, int32_t count);
PlxStatus JtagBufTMSWrite(BufferRef *ref, int32_t mode, const uint8_t *bytes, int32_t count);

#ifdef __cplusplus
}
#endif

#endif
