/* PlxApi.h: C interface of the PCI library (libPlxApi.so) that finds, opens
 * and resets cards built on the PLX 9030 PCI bridge.
 *
 * Contract
 * - Calls come from one thread (the console's user-interface thread).
 * - The backend (the simulated bench, this machine's PCI bus through sysfs,
 *   or a dump file of configuration space) is chosen from the environment
 *   variable MASTERTEST_BENCH when the library is first used; a malformed
 *   value ends the process with exit code 2 and a message on stderr
 *   (PlxBenchCheck asks without ending it).
 * - Handles written by PlxPciDeviceOpen stay valid until the process ends;
 *   there is no close call. (A handle of a bench since replaced or
 *   destroyed is refused with PLX_STATUS_INVALID_HANDLE, and so is every
 *   handle in a child of fork(): a card has one driver, the process that
 *   opened it; the child's own open of a real card the parent holds is
 *   refused with PLX_STATUS_IN_USE, as another process's is.)
 * - A handle carries the bench that opened it, as a libpci access context
 *   does. PlxPciConfigRegisterRead, PlxPciDeviceOpen, PlxSetCallObserver
 *   and the conversions of Dalvo.h, which take no handle, act on the
 *   process's default bench (the one MASTERTEST_BENCH chooses). A program
 *   may make further benches, each independent of the others, through the
 *   C++ bench API (platform/bench/Bench.h, docs/bench.md); the handles they
 *   open work with every function here and in Dalvo.h, which then reach
 *   and record on that bench alone.
 * - Status codes are one vocabulary shared with libDalvo.so (PlxStatusText).
 */
#ifndef MASTERTEST_DEVICES_PLXAPI_H
#define MASTERTEST_DEVICES_PLXAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes of both device libraries. */
typedef uint32_t PlxStatus;
enum {
    PLX_STATUS_OK = 0x200,             /* done */
    PLX_STATUS_NULL_PARAM = 0x201,     /* a required pointer was null */
    PLX_STATUS_INVALID_HANDLE = 0x202, /* null or unknown device handle */
    PLX_STATUS_NO_DEVICE = 0x203,      /* nothing answers at that location */
    PLX_STATUS_OPEN_FAILED = 0x204,    /* the card refused to open (injected on the bench) */
    PLX_STATUS_NOT_INITIALISED = 0x205,/* descriptor never filled by VizuvaduridInit */
    PLX_STATUS_INVALID_ARG = 0x206,    /* an argument out of its range (master number, count, offset) */
    PLX_STATUS_UNSUPPORTED = 0x207,    /* the card's registers cannot be reached (a BAR not mapped) */
    PLX_STATUS_IO_ERROR = 0x208,       /* the operating system refused the access */
    PLX_STATUS_FIFO_FULL = 0x209,      /* the emitter FIFO could not take every word */
    PLX_STATUS_CARD_GONE = 0x20A,      /* the card no longer answers: a register read all ones, or its files say it left */
    PLX_STATUS_TIMEOUT = 0x20B,        /* a register did not reach the awaited value in time */
    PLX_STATUS_IN_USE = 0x20C,         /* another process holds the card, or a kernel driver is bound to it */
    PLX_STATUS_BAD_SETUP = 0x20D,      /* the card's own setup (its EEPROM: LAS0, a BAR's size) does not suit the
                                          map: the registers it holds were refused at open */
    PLX_STATUS_NO_ACCESS = 0x20E       /* the system refused to map the card's registers at open (the files'
                                          rights, the kernel's lockdown) */
};

/* Short English text of a status code; never null. */
const char *PlxStatusText(PlxStatus status);

/* Call observer. While one is set, every call of both device libraries,
 * once made, is passed to `observer` with `context`: its line as the trace
 * writes it, without the time ("FUNCTION(ARG, ...) = RESULT", docs/trace.md).
 * The observer runs on the calling thread, inside the library: it must not
 * call the device libraries. A null observer removes it. Each call then
 * formats its line, as with MASTERTEST_TRACE. */
typedef void (*PlxCallObserver)(const char *line, void *context);
void PlxSetCallObserver(PlxCallObserver observer, void *context);

/* Where a card sits on the PCI bus. */
typedef struct DeviceLocation {
    uint32_t deviceId;    /* PCI device ID, 0x9030 for a PLX 9030 */
    uint32_t vendorId;    /* PCI vendor ID, 0x10B5 for PLX */
    uint32_t busNumber;   /* PCI bus */
    uint32_t slotNumber;  /* PCI slot (device number) */
    char serialNumber[12];/* NUL-terminated; the console leaves it empty */
} DeviceLocation;

/* Opaque card handle; null means no card. */
typedef struct PlxDevice *PlxDeviceHandle;

/* Reads the configuration doubleword at `offset` (a multiple of 4 below 256)
 * of function 0 at bus/slot. Returns 0xFFFFFFFF where nothing answers (and for
 * a refused read). `status`, when not null, receives PLX_STATUS_OK or the
 * reason of the 0xFFFFFFFF. */
uint32_t PlxPciConfigRegisterRead(uint32_t bus, uint32_t slot, uint32_t offset, PlxStatus *status);

/* Opens the card at `location` (bus and slot select it; the IDs are written
 * back from the card). Returns PLX_STATUS_OK and writes the handle, or an
 * error code and leaves *handle untouched: PLX_STATUS_NULL_PARAM,
 * PLX_STATUS_NO_DEVICE (nothing there, or bus/slot out of range),
 * PLX_STATUS_OPEN_FAILED (the card refused, or its memory decoding is off
 * and turning it on is not safe: BARs without addresses), PLX_STATUS_IN_USE
 * (another process holds the card, or a kernel driver is bound to it: the
 * card is then never mapped, enabled or reset). The reason of a failed open
 * is written to stderr once. A real card is held by the first process that
 * opens it for as long as that process lives; an open that failed is tried
 * again whole by the next call. At open the bridge's setup of the masters'
 * space is checked, never written: a setup the masters cannot use refuses
 * BAR2 (said on stderr); a software reset left set is cleared and said; the
 * PCI interrupt enable is cleared (nothing here serves an interrupt).
 * Each master's CONTROL is read too: a HOLD found set (a process ended
 * inside a held frame write) is cleared and said, a LOOPBACK found set is
 * said. PLX_STATUS_CARD_GONE when the device's files answer ENODEV or its
 * IDs read all ones (the kernel removed it).
 * Opening a card again gives the same handle; a card that went away
 * (CARD_GONE) is mapped afresh by its next open. */
PlxStatus PlxPciDeviceOpen(DeviceLocation *location, PlxDeviceHandle *handle);

/* A PCI function's whole address, as lspci -D writes it
 * (DOMAIN:BUS:SLOT.FUNCTION). */
typedef struct PlxPciAddress {
    uint32_t domain;
    uint32_t bus;
    uint32_t slot;
    uint32_t function;
} PlxPciAddress;

/* Every PLX 9030 function (10b5:9030) the default bench knows, in any
 * domain, on any bus, at any function: also those that
 * PlxPciConfigRegisterRead and PlxPciDeviceOpen, which reach function 0 of
 * domain 0000, cannot reach, so that a program can say where they are.
 * Writes at most `capacity` addresses (in domain, bus, slot, function order)
 * and returns how many there are; -1, writing nothing, for a negative
 * capacity or a null `addresses` with a capacity above 0. It reads the
 * bench's own list, touches no card and is not recorded (trace, observer,
 * journal), so a session's record stays the calls made to the cards. Added
 * because only the platform's own scan sees other domains and functions. */
int32_t PlxPciList9030(PlxPciAddress *addresses, int32_t capacity);

/* Makes the default bench from MASTERTEST_BENCH, if no call has yet, and
 * says whether it could: PLX_STATUS_OK, or PLX_STATUS_INVALID_ARG for a
 * malformed value, whose message (with the accepted values) goes to stderr
 * as a first use would write it, without ending the process. `reason`, when
 * not null, gets the message's first line, NUL-terminated and cut to
 * `size` bytes (nothing is written for a size below 1). Any other call on
 * such a bench still ends the process with exit code 2: a program that
 * reports its errors in a form of its own (mastertest-cli --json) asks
 * first. Not recorded. */
PlxStatus PlxBenchCheck(char *reason, int32_t size);

/* Writes the state of every card of the default bench that keeps one
 * (a simulated card's +state=FILE) now, and lets its file go: later calls
 * on such a card are kept no more. PLX_STATUS_OK (also when the bench is
 * not made or keeps nothing), or PLX_STATUS_IO_ERROR when a file could not
 * be written (it is then left as it was), with the reason in `reason` as
 * PlxBenchCheck gives it. Without this call the states are written when
 * the process ends, and a failure then ends it with exit status 3. A
 * program that reports its errors in a form of its own calls it before it
 * ends. Not recorded. */
PlxStatus PlxBenchSave(char *reason, int32_t size);

/* Bring-up probe. One step of a card's bring-up checklist, as the platform
 * judges it. */
enum { PLX_PROBE_PASS = 0, PLX_PROBE_WARN = 1, PLX_PROBE_FAIL = 2 };
#define PLX_PROBE_MAX_STEPS 24 /* the most steps PlxPciProbe gives */
typedef struct PlxProbeStep {
    char name[24];    /* "driver", "lockdown", "resource", "rights", "command", "power", "lock",
                         "registers" or "BAR0", "BAR2", "LAS0RR", "LAS0BA", "LAS0BRD", "INTCSR", "CNTRL",
                         "m1".."m4"; "bench" on the simulated bench */
    uint32_t verdict; /* PLX_PROBE_* */
    char found[256];  /* what was found, one line */
    char fix[256];    /* what to do about a warning or a failure; empty on a pass */
} PlxProbeStep;

/* Checks the bring-up of the card at `location` (bus and slot) on the
 * default bench, step by step, in the order a technician follows, and
 * changes nothing: the card is not opened, locked, enabled, reset or
 * written. First what only the platform sees and no other call gives (a
 * kernel driver bound to it and whether driver_override keeps drivers off
 * it, the kernel's lockdown, the BARs' `resource` lines and flags, the
 * rights on the files to be mapped, the Command register, runtime power
 * management, which process holds the card), from its files; then, where
 * memory decoding is on and the files can be read, its registers through a
 * mapping for reading only: BAR0 and BAR2, the bridge's registers in BAR0
 * (LAS0RR, LAS0BA, LAS0BRD, INTCSR, CNTRL) judged as an open judges them,
 * and each master's STATUS and CONTROL ("m1".."m4"). What an open would
 * change (decoding turned on, a software reset or the PCI interrupt enable
 * cleared, a HOLD left in a master's CONTROL cleared) is a warning that
 * says so; registers that cannot be read so are one "registers" step.
 * Writes at most `capacity` steps (0..PLX_PROBE_MAX_STEPS gives them all)
 * and their number to *count; a text longer than its field is cut, always
 * NUL-terminated. Returns PLX_STATUS_OK, or PLX_STATUS_NO_DEVICE for a
 * bus/slot out of range, and writes a null *handle (nothing is opened);
 * PLX_STATUS_NULL_PARAM when a pointer is null, and PLX_STATUS_INVALID_ARG
 * for a negative capacity: nothing is done then. */
PlxStatus PlxPciProbe(DeviceLocation *location, PlxProbeStep *steps, int32_t capacity, int32_t *count,
                      PlxDeviceHandle *handle);

/* Resets the card with the bridge's software reset (docs/registers.md):
 * CNTRL (BAR0 + 0x50) is read, written with bit 30 set, held 50 us, and
 * written back with bit 30 clear and every other bit as it was; the local
 * bus, and so the four masters, are reset as VizuvaduridReset resets one.
 * PLX_STATUS_INVALID_HANDLE for a null or unknown handle, which is compared,
 * never followed; before the reset the card's files are looked at:
 * PLX_STATUS_CARD_GONE when it left, PLX_STATUS_IN_USE when a kernel driver
 * took it, and nothing is written; PLX_STATUS_UNSUPPORTED (or BAR0's
 * refusal, as the window calls give it) when BAR0 cannot be reached;
 * PLX_STATUS_CARD_GONE when CNTRL reads all ones; the window's own error
 * (PLX_STATUS_IO_ERROR) when an access fails. */
PlxStatus PlxPciBoardReset(PlxDeviceHandle handle);

/* Register window of an opened card: 32-bit accesses at a byte offset of
 * one of its PCI base address regions (BAR 0..5), as docs/registers.md lays
 * them out. The master library drives the masters through these calls only.
 * - `offset` must be a multiple of 4 and the access must lie inside the BAR;
 *   otherwise PLX_STATUS_INVALID_ARG and nothing is accessed.
 * - PLX_STATUS_INVALID_HANDLE for a null or unknown handle. A BAR that was
 *   refused when the card was opened answers that refusal (its reason was
 *   written to stderr once, then): PLX_STATUS_BAD_SETUP when the card's
 *   setup does not suit the map (BAR2 for a LAS0 setup the masters cannot
 *   use, a BAR smaller than the map), PLX_STATUS_NO_ACCESS when the system
 *   refused its mapping (rights, lockdown); PLX_STATUS_UNSUPPORTED for a BAR
 *   the card does not have or that could not be mapped otherwise.
 * - PLX_STATUS_IN_USE once a kernel driver was bound to the card after its
 *   open (its files are looked at every few ms of calls and before each
 *   reset): from then on every access, until it is opened again.
 * - A read that is refused writes 0xFFFFFFFF into every word it was given.
 * - PLX_STATUS_CARD_GONE once the card went away (its mapping faulted, its
 *   configuration space answers ENODEV or all ones, its folder is gone):
 *   from then on every access of the handle, until the card is opened
 *   again; said once on stderr.
 * - The port calls access one offset `count` times (a FIFO port), in order;
 *   `count` is 0..4096. */
PlxStatus PlxBarRead32(PlxDeviceHandle handle, uint32_t bar, uint32_t offset, uint32_t *value);
PlxStatus PlxBarWrite32(PlxDeviceHandle handle, uint32_t bar, uint32_t offset, uint32_t value);
PlxStatus PlxBarReadPort32(PlxDeviceHandle handle, uint32_t bar, uint32_t offset, uint32_t *words, int32_t count);
PlxStatus PlxBarWritePort32(PlxDeviceHandle handle, uint32_t bar, uint32_t offset, const uint32_t *words,
                            int32_t count);
/* Readies a port write of these words that comes soon (a timed loop calls
 * it late in the pause before its write, since the same write runs several
 * times slower after a long sleep): the code and data that write runs are
 * brought into the caches. Nothing is accessed: no register, nothing a
 * later call sees, no line in the register trace. Checks and answers as
 * PlxBarWritePort32 would, without making the write. On a real card there
 * is nothing to ready beyond the checks: its stores cost the bus. */
PlxStatus PlxBarWarmPort32(PlxDeviceHandle handle, uint32_t bar, uint32_t offset, const uint32_t *words,
                           int32_t count);

#ifdef __cplusplus
}
#endif

#endif
