// CommandLine.cpp: the command table, the parse of one command (glibc's
// getopt_long over the words) and its help.
#include "cli/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "cli/I2cDevNodes.h"
#include "cli/Operands.h"
#include "cli/Output.h"
#include "ops/Cards.h"
#include "ops/Eeprom.h"
#include "ops/I2cDump.h"
#include "ops/I2cGet.h"
#include "ops/I2cRegisters.h"
#include "ops/I2cSet.h"
#include "ops/LoopPacer.h"
#include "ops/Xvc.h"
#include "rules/HexText.h"

#ifndef MASTERTEST_VERSION
#define MASTERTEST_VERSION "unknown"
#endif

namespace cli {

namespace {

// Options a command takes beside the global ones (-s, --json, --help).
enum Option : unsigned {
    kDecode = 1u << 0,
    kSend = 1u << 1,
    kBuffer = 1u << 2,
    kLoops = 1u << 3,
    kMs = 1u << 4,
    kResetEach = 1u << 5,
    kMaster = 1u << 6,
    kVcd = 1u << 7,
    kEepromOptions = 1u << 8, // --type, --addr
    kJunit = 1u << 9,
    kServer = 1u << 10, // --port, --unix, --listen, --xvc, --idle
    kClock = 1u << 11,
    kYes = 1u << 12,        // -y: every bus job
    kForce = 1u << 13,      // -f
    kAll = 1u << 14,        // -a
    kScanProbe = 1u << 15,  // -q, -r (i2c-scan)
    kVerbose = 1u << 16,    // -v (i2c-transfer)
    kRange = 1u << 17,      // -r FIRST-LAST, --range (i2c-dump)
    kEepromRange = 1u << 18, // --offset, --size
    kKeepGoing = 1u << 19,
    kReadBack = 1u << 20,   // -r (i2c-set)
    kI2cDevOptions = 1u << 21, // --all, --bus
};

struct VerbInfo {
    Verb verb;
    const char *name;
    const char *synopsis; // after the name
    unsigned options;
    const char *summary;  // one line, for the command list
    const char *details;  // the command's help, after its usage line
};

constexpr VerbInfo kVerbs[] = {
    {Verb::List, "list", "", 0, "the cards found: position, IDs, opened or not",
     "Lists the PLX 9030 cards found on buses 0-3, one a line: position as lspci\n"
     "writes it, vendor:device, whether the card is open (the first 4 found are\n"
     "opened), and which one the other commands use.\n"},
    {Verb::Reset, "reset", "", 0, "reset the card (the console's reset button)",
     "Resets the card: its four masters empty their FIFOs and clear status and\n"
     "control (PlxPciBoardReset).\n"},
    {Verb::Status, "status", "[-d] [-m N]", kMaster | kDecode, "read a master's status register",
     "Prints the status register as the console shows it (\"%.2X\").\n"
     "  -d, --decode   its flags and FIFO levels\n"},
    {Verb::Read, "read", "[-d] [-m N]", kMaster | kDecode, "read 32 words from a master's receiver FIFO",
     "Prints the 32 words of one receiver FIFO read, one a line.\n"
     "  -d, --decode   what came back: I2C bytes with ACK/NACK, JTAG TDO bytes, empty\n"},
    {Verb::Ctrl, "ctrl", "HEX [-m N]", kMaster, "write a master's control register (00 to FF)",
     "Writes HEX (two hexadecimal digits at most, as the console's edit takes) to\n"
     "the control register: 01 loopback, 02 hold, 00 back to normal.\n"},
    {Verb::Write, "write", "FILE|- [--loops N] [--ms M] [--reset-each] [-d] [-m N]",
     kMaster | kLoops | kMs | kResetEach | kDecode, "the FIFO write loop with a frame file (or words on standard input)",
     "Reads a frame file (or, with -, hexadecimal words from standard input) and\n"
     "writes its words to the master's emitter FIFO once a loop, as \"Dalvo FIFO\n"
     "write\" does, and ends with the console's closing text: the cycle completed, or\n"
     "on Ctrl+C the interrupt with the loops completed. A progress line shows on a\n"
     "terminal.\n"
     "  --loops N      loops to run, 1 to 1000000 (default 1)\n"
     "  --ms M         ms/loop, 1 to 5000 (default 100): each write comes M ms after\n"
     "                 the previous one\n"
     "  --reset-each   reset the card at the start of every loop\n"
     "  -d, --decode   print what the frame will do on the bus first\n"},
    {Verb::I2c, "i2c", "[--buffer] [--send [--vcd FILE] [--clock HZ]] [-d] BYTE... [-m N]",
     kMaster | kBuffer | kSend | kVcd | kClock | kDecode,
     "an I2C frame from bytes (the I2C \"--->\" button)",
     "Builds the I2C frame of the bytes (at most 50, the address byte first) as the\n"
     "console's I2C \"--->\" button does, length patch included, and prints it.\n"
     "  --buffer       as \"Wr/ I2c Buf \" does: the bytes after the first go to the\n"
     "                 I2C buffer, and the frame starts with 80\n"
     "  --send         write the frame once to the emitter FIFO\n"
     "  --vcd FILE     with --send, the frame's waveform as a VCD file\n"
     "  --clock HZ     with --send, the bus clock set first (0: the reset rate)\n"
     "  -d, --decode   print what the frame will do on the bus\n"},
    {Verb::I2cRead, "i2c-read", "[--send [--vcd FILE] [--clock HZ]] [-d] COUNT [-m N]",
     kMaster | kSend | kVcd | kClock | kDecode,
     "the frame of an I2C buffer read of COUNT bytes (0 to 111)",
     "Asks the master library for the frame that reads COUNT bytes (0 to 111) from\n"
     "the EEPROM into the I2C buffer, as the button beside \"Read I2C byte count\"\n"
     "does, and prints it.\n"
     "  --send         write the frame once to the emitter FIFO\n"
     "  --vcd FILE     with --send, the frame's waveform as a VCD file\n"
     "  --clock HZ     with --send, the bus clock set first (0: the reset rate)\n"
     "  -d, --decode   print what the frame will do on the bus\n"},
    {Verb::Tdi, "tdi", "[--buffer] [--send [--vcd FILE] [--clock HZ]] [-d] BYTE... [-m N]",
     kMaster | kBuffer | kSend | kVcd | kClock | kDecode,
     "a JTAG TDI frame from bytes (the upper JTAG \"--->\")",
     "Builds the JTAG TDI frame of the bytes (at most 50) as the upper JTAG \"--->\"\n"
     "does, length patch included, and prints it.\n"
     "  --buffer       as \"Wr/ TDI Buf\" does: the bytes go to the TDI buffer first\n"
     "  --send         write the frame once to the emitter FIFO\n"
     "  --vcd FILE     with --send, the frame's waveform as a VCD file\n"
     "  --clock HZ     with --send, the bus clock set first (0: the reset rate)\n"
     "  -d, --decode   print what the frame will do on the bus\n"},
    {Verb::Tms, "tms", "[--buffer] [--send [--vcd FILE] [--clock HZ]] [-d] BYTE... [-m N]",
     kMaster | kBuffer | kSend | kVcd | kClock | kDecode,
     "a JTAG TMS frame from bytes (the lower JTAG \"--->\")",
     "Builds the JTAG TMS frame of the bytes (at most 50) as the lower JTAG \"--->\"\n"
     "does, length patch included, and prints it.\n"
     "  --buffer       as \"Wr/ TMS Buf\" does: the bytes go to the TMS buffer first\n"
     "  --send         write the frame once to the emitter FIFO\n"
     "  --vcd FILE     with --send, the frame's waveform as a VCD file\n"
     "  --clock HZ     with --send, the bus clock set first (0: the reset rate)\n"
     "  -d, --decode   print what the frame will do on the bus\n"},
    {Verb::Run, "run", "SCRIPT|- [--keep-going] [--junit FILE] [-m N]", kMaster | kJunit | kKeepGoing,
     "run a script of commands, checking expect lines",
     "Runs SCRIPT (a regular file, or with - standard input), one command a line as\n"
     "on the command line (without the program name), in one session on the card.\n"
     "Blank lines and words from a # on are ignored; -s, -m and --json given to run\n"
     "hold for the lines that do not give their own. The whole script is read\n"
     "first: a line that is no command stops it before anything runs (exit status\n"
     "2). It stops at the first line that fails, naming it: an expectation that does\n"
     "not hold is exit status 1. It ends with one line: \"3 expectations held, 0\n"
     "missed\", and where it stopped.\n"
     "  --keep-going   run every line, whatever fails: each missed expectation and\n"
     "                 failed line is reported, and the exit status is the first\n"
     "                 failure's (1 when only expectations missed)\n"
     "  --junit FILE   a JUnit XML report: one test case per expectation, named by\n"
     "                 its line and text; a missed one with what was expected and read\n"},
    {Verb::ExpectRead, "expect read", "WORD... [empty] [-m N]", kMaster, "read the receiver FIFO and compare",
     "Reads 32 words from the receiver FIFO; the first ones must be the WORDs given,\n"
     "and with \"empty\" every word after them must read FFFFFFFF (an empty FIFO).\n"},
    {Verb::ExpectStatus, "expect status", "WORD [-m N]", kMaster, "read the status register and compare",
     "Reads the status register; it must be WORD.\n"},
    {Verb::Probe, "probe", "", 0, "check the card's bring-up step by step",
     "Checks the bring-up of the card (-s: any position, also one the scan does\n"
     "not look at) step by step and prints each step with pass, warn or fail, what\n"
     "was found and, for a step that did not pass, the fix: address, IDs and\n"
     "subsystem IDs; a bound kernel driver and driver_override; the kernel's\n"
     "lockdown; the BARs in `resource`; the rights on resource0 and resource2; the\n"
     "Command register; runtime power management; who holds the card; each BAR\n"
     "reached; the bridge's LAS0RR, LAS0BA, LAS0BRD, INTCSR and CNTRL; each\n"
     "master's STATUS and CONTROL (RECEIVER and LOST are never read: their reads\n"
     "take what they read). It opens and writes nothing, and says what an open\n"
     "would change. Exit status 1 when a step fails.\n"},
    {Verb::Selftest, "selftest", "", 0, "reset the card and check each master's loopback",
     "Says on stderr what it does to the card, then resets the card, then on each\n"
     "master sets loopback, writes a known frame, reads it back whole and clears\n"
     "the control register again; then sends an I2C address frame to the EEPROM\n"
     "(A0) on master 1 (warn where nothing answers) and resets the card again.\n"
     "Prints the steps as probe does; exit status 1 when a step fails.\n"},
    {Verb::I2cScan, "i2c-scan", "[-y] [-a] [-q|-r] [FIRST [LAST]] [--vcd FILE] [--clock HZ] [-m N]",
     kMaster | kVcd | kClock | kYes | kAll | kScanProbe, "what answers on the I2C bus, as i2cdetect shows it",
     "Probes the 7-bit addresses 0x08 to 0x77 (or FIRST to LAST) as i2cdetect's\n"
     "default mode does (a quick write; at 0x30-0x37 and 0x50-0x5F a byte read) and\n"
     "prints i2cdetect's grid: \"--\" where nothing answered, the address where\n"
     "something did, blanks outside the range.\n"
     "  -y             accepted, as i2cdetect's (nothing is asked)\n"
     "  -a             all addresses, 0x00 to 0x7F\n"
     "  -q             a quick write everywhere\n"
     "  -r             a byte read everywhere\n"
     "  --vcd FILE     the scan's waveform (scl, sda) as a VCD file\n"
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n"},
    {Verb::I2cTransfer, "i2c-transfer", "[-y] [-f] [-v] MSG... [--vcd FILE] [--clock HZ] [-m N]",
     kMaster | kVcd | kClock | kYes | kForce | kVerbose,
     "I2C messages in i2ctransfer's syntax, one transfer",
     "Runs the messages as one transfer, a repeated START between them and one STOP\n"
     "at the end. MSG is {r|w}LENGTH[@ADDRESS] (without @ADDRESS, the previous\n"
     "one's), a write followed by its LENGTH bytes: w2@0x50 0x00 0x10 r4. A byte\n"
     "with a suffix fills the rest of its message: = the same, + rising, - falling,\n"
     "p pseudo-random. Each read message's bytes print on a line (0x12 0x34); a\n"
     "zero-length read prints nothing. A byte not acknowledged ends the transfer\n"
     "with STOP at once: none of its reads print, exit status 3, naming the message\n"
     "and the byte.\n"
     "  -y, -f         accepted, as i2ctransfer takes them (nothing is asked)\n"
     "  -v             each message printed as sent, as i2ctransfer -v prints it\n"
     "  --vcd FILE     the transfer's waveform (scl, sda) as a VCD file\n"
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n"},
    {Verb::Eeprom, "eeprom",
     "read|write|verify FILE|- [--type TYPE] [--addr ADDR] [--offset N] [--size N] [--vcd FILE] [--clock HZ] [-m N]",
     kMaster | kEepromOptions | kEepromRange | kVcd | kClock | kYes, "a 24cXX EEPROM's memory to or from FILE",
     "read: the whole memory into FILE (- standard output). write: FILE (- standard\n"
     "input; at most the memory's size) from offset 0, page by page with\n"
     "acknowledge polling, then verified. verify: the memory against FILE (-\n"
     "standard input); a difference is exit status 1, with the first offset that\n"
     "differs. FILE is a regular file. A progress bar shows on a terminal.\n"
     "  --type TYPE    24c01, 24c02 (the default), 24c04, 24c08, 24c16, 24c32, 24c64,\n"
     "                 24c128, 24c256 or 24c512\n"
     "  --addr ADDR    its 7-bit address (default 0x50); a 24c04/08/16 answers on\n"
     "                 2/4/8 addresses from it, so its block bits must be clear\n"
     "  --offset N     the range from offset N (0x100 or 256; default 0)\n"
     "  --size N       read N bytes; write or verify at most N bytes of FILE\n"
     "  -y             accepted, as i2c-tools take it\n"
     "  --vcd FILE     the job's waveform (scl, sda) as a VCD file\n"
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n"},
    {Verb::JtagScan, "jtag-scan", "[-y] [--vcd FILE] [--clock HZ] [-m N]", kMaster | kVcd | kClock | kYes,
     "the JTAG chain: TAPs, IR lengths, IDCODEs",
     "Resets the chain and measures it: the number of TAPs (through BYPASS), each\n"
     "one's IR length (from the IR capture pattern) and IDCODE (or \"no IDCODE\"),\n"
     "with its JEDEC bank and manufacturer code; numbered from 0, the TAP nearest\n"
     "TDO, as OpenOCD numbers them. The chain is left in Test-Logic-Reset.\n"
     "  --vcd FILE     the scan's waveform (tck, tms, tdi, tdo) as a VCD file\n"
     "  --clock HZ     the TCK clock set first (0: the reset rate, 1 MHz)\n"},
    {Verb::JtagServer, "jtag-server", "[--xvc] [--port PORT | --unix PATH] [--listen ADDR] [--idle SECONDS] [-m N]",
     kMaster | kServer, "serve the master's JTAG port to OpenOCD (remote_bitbang) or XVC clients",
     "Serves the master's JTAG port, one client at a time, until Ctrl+C: OpenOCD's\n"
     "remote_bitbang protocol, or with --xvc Xilinx Virtual Cable 1.0 (Vivado's\n"
     "hardware server, openFPGALoader's xvc-client). remote_bitbang: the commands that\n"
     "come before OpenOCD waits for replies go to the bus as one frame; TRST is the\n"
     "master's TAP reset, SRST is not wired. XVC: each shift's vectors go to the bus as\n"
     "cell frames, settck sets the master's TCK clock. Prints where it listens\n"
     "(\"listening on 127.0.0.1:3335\"); on stderr, a line per client. See\n"
     "docs/jtag-server.md.\n"
     "  --xvc          serve XVC 1.0 instead (default port 2542)\n"
     "  --port PORT    the TCP port (default 3335, 2542 with --xvc; 0: a free one,\n"
     "                 printed)\n"
     "  --listen ADDR  the numeric address to listen on (default 127.0.0.1, this\n"
     "                 machine only; 0.0.0.0 or :: open the card to the network, and\n"
     "                 the server warns so)\n"
     "  --unix PATH    a Unix socket instead, mode 0600; an existing file that is\n"
     "                 not a stale socket is not replaced\n"
     "  --idle SECONDS end a client that sends nothing for that long (default: never)\n"},
    {Verb::I2cGet, "i2c-get", "[-y] [-f] [-a] ADDR [REG [MODE [LENGTH]]] [--vcd FILE] [--clock HZ] [-m N]",
     kMaster | kVcd | kClock | kYes | kForce | kAll, "read a chip register, as i2cget does",
     "Reads register REG (0x00 to 0xff) of the chip at ADDR (0x08 to 0x77) as i2cget\n"
     "does and prints it as i2cget prints it: MODE b a byte (the default, 0x12), w a\n"
     "word (0x1234, low byte first on the bus), c a write of REG then a byte read, i\n"
     "an I2C block of LENGTH bytes (1 to 32, default 32; 0x01 0x02 ...). Without REG,\n"
     "the chip's current register (a receive byte). Numbers are C's (0x11, 17).\n"
     "A refused byte is exit status 3.\n"
     "  -y, -f         accepted, as i2cget's (nothing is asked; no kernel driver)\n"
     "  -a             ADDR may be 0x00 to 0x7f\n"
     "  --vcd FILE     the read's waveform (scl, sda) as a VCD file\n"
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n"},
    {Verb::I2cSet, "i2c-set", "[-y] [-f] [-a] [-r] ADDR REG [VALUE]... [MODE] [--vcd FILE] [--clock HZ] [-m N]",
     kMaster | kVcd | kClock | kYes | kForce | kAll | kReadBack, "write a chip register, as i2cset does",
     "Writes VALUE to register REG of the chip at ADDR as i2cset does: MODE b a byte\n"
     "(the default with a VALUE), w a word (0x0000 to 0xffff, low byte first), c no\n"
     "value: REG alone (a short write, the default without VALUE), s an SMBus block\n"
     "(its count first) and i an I2C block of 1 to 32 VALUEs. Prints nothing when\n"
     "done; a refused byte is exit status 3.\n"
     "  -r             read the value back (modes b and w) and say whether it\n"
     "                 matched, as i2cset -r does; a mismatch is exit status 1\n"
     "  -y, -f         accepted, as i2cset's (nothing is asked; no kernel driver)\n"
     "  -a             ADDR may be 0x00 to 0x7f\n"
     "  --vcd FILE     the write's waveform (scl, sda) as a VCD file\n"
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n"},
    {Verb::I2cDump, "i2c-dump", "[-y] [-f] [-a] [-r FIRST-LAST] ADDR [MODE] [--vcd FILE] [--clock HZ] [-m N]",
     kMaster | kVcd | kClock | kYes | kForce | kAll | kRange, "a chip's registers as i2cdump's table",
     "Reads the registers of the chip at ADDR as i2cdump does and prints i2cdump's\n"
     "table: 16 registers a row with the ASCII column, XX where a read was refused.\n"
     "MODE b byte data (the default), w words (eight a row), W words at even\n"
     "registers, c consecutive bytes after one pointer write, i I2C blocks of 32.\n"
     "A refused read is shown, not an error; exit status 0.\n"
     "  -r FIRST-LAST  only these registers (0x00-0x3f; W: FIRST even, LAST odd)\n"
     "  -y, -f         accepted, as i2cdump's (nothing is asked; no kernel driver)\n"
     "  -a             ADDR may be 0x00 to 0x7f\n"
     "  --vcd FILE     the dump's waveform (scl, sda) as a VCD file\n"
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n"},
    {Verb::I2cDev, "i2c-dev", "[-m N | --all] [--bus NUMBER] [--vcd FILE] [--clock HZ]",
     kMaster | kI2cDevOptions | kVcd | kClock, "serve the master's I2C bus as /dev/i2c-N (i2c-tools, smbus)",
     "Serves the master's I2C bus as the kernel's i2c-dev device /dev/i2c-NUMBER\n"
     "through CUSE, until Ctrl+C or SIGTERM, which remove it: i2cdetect, i2cget,\n"
     "i2cset, i2cdump, i2ctransfer and python3-smbus work on it as on an adapter.\n"
     "Prints each device and the master it serves (\"/dev/i2c-3: master 1 of card\n"
     "00:0a.0\"). The node is mode 0660, group mastertest (0600 when that group does\n"
     "not exist). Needs root or access to /dev/cuse; see docs/i2c-dev.md.\n"
     "  --all          the four masters, as four devices with numbers in a row\n"
     "  --bus NUMBER   the (first) number; default: the first no adapter and no\n"
     "                 device node uses; a number taken is refused\n"
     "  --vcd FILE     the session's waveform, written when it ends (one master)\n"
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n"},
};

const VerbInfo &InfoOf(Verb verb)
{
    for (const VerbInfo &info : kVerbs)
        if (info.verb == verb)
            return info;
    return kVerbs[0];
}

const VerbInfo *FindVerb(std::string_view name)
{
    for (const VerbInfo &info : kVerbs)
        if (name == info.name)
            return &info;
    return nullptr;
}

std::string Quoted(std::string_view word)
{
    return "\"" + std::string(word) + "\"";
}

// getopt_long's table. The long options without a short letter return
// these values; kShortOptions starts with '-' (operands come back in
// order, as value 1, so that a verb's operands keep their order wherever
// the options stand) and ':' (a missing value is told apart from an
// unknown option).
enum LongOnly : int {
    kOptJson = 256, kOptSend, kOptBuffer, kOptResetEach, kOptLoops, kOptMs, kOptWait, kOptVcd, kOptType, kOptAddr, kOptJunit,
    kOptPort, kOptUnix, kOptListen, kOptClock, kOptXvc, kOptIdle, kOptOffset, kOptSize, kOptRange, kOptKeepGoing,
    kOptAll, kOptBus,
};
constexpr char kShortOptions[] = "-:hVds:m:yfaqrv";
constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"decode", no_argument, nullptr, 'd'},
    {"json", no_argument, nullptr, kOptJson},
    {"send", no_argument, nullptr, kOptSend},
    {"buffer", no_argument, nullptr, kOptBuffer},
    {"reset-each", no_argument, nullptr, kOptResetEach},
    {"loops", required_argument, nullptr, kOptLoops},
    {"ms", required_argument, nullptr, kOptMs},
    {"wait", required_argument, nullptr, kOptWait},
    {"vcd", required_argument, nullptr, kOptVcd},
    {"type", required_argument, nullptr, kOptType},
    {"addr", required_argument, nullptr, kOptAddr},
    {"junit", required_argument, nullptr, kOptJunit},
    {"clock", required_argument, nullptr, kOptClock},
    {"port", required_argument, nullptr, kOptPort},
    {"unix", required_argument, nullptr, kOptUnix},
    {"listen", required_argument, nullptr, kOptListen},
    {"xvc", no_argument, nullptr, kOptXvc},
    {"idle", required_argument, nullptr, kOptIdle},
    {"offset", required_argument, nullptr, kOptOffset},
    {"size", required_argument, nullptr, kOptSize},
    {"range", required_argument, nullptr, kOptRange},
    {"keep-going", no_argument, nullptr, kOptKeepGoing},
    {"all", no_argument, nullptr, kOptAll},
    {"bus", required_argument, nullptr, kOptBus},
    {nullptr, 0, nullptr, 0},
};

// A word that reads as a signed number is an operand, never an option.
bool IsNumberLike(std::string_view word)
{
    return word.size() > 1 && word[0] == '-' && word[1] >= '0' && word[1] <= '9';
}

std::string OptionName(unsigned option)
{
    switch (option) {
    case kDecode: return "-d";
    case kSend: return "--send";
    case kBuffer: return "--buffer";
    case kLoops: return "--loops";
    case kMs: return "--ms";
    case kResetEach: return "--reset-each";
    case kMaster: return "-m";
    case kVcd: return "--vcd";
    case kEepromOptions: return "--type or --addr";
    case kJunit: return "--junit";
    case kClock: return "--clock";
    case kServer: return "--port, --unix, --listen, --xvc or --idle";
    case kYes: return "-y";
    case kForce: return "-f";
    case kAll: return "-a";
    case kScanProbe: return "-q or -r";
    case kVerbose: return "-v";
    case kRange: return "-r FIRST-LAST";
    case kEepromRange: return "--offset or --size";
    case kKeepGoing: return "--keep-going";
    case kReadBack: return "-r";
    case kI2cDevOptions: return "--all or --bus";
    default: return "option";
    }
}

// The words as the argument vector getopt_long takes, the program name
// first, pointing into copies it owns (so it is not copied itself).
class ArgumentVector {
public:
    explicit ArgumentVector(std::span<const std::string> args)
    {
        m_words.emplace_back("mastertest-cli");
        m_words.insert(m_words.end(), args.begin(), args.end());
        for (std::string &word : m_words)
            m_pointers.push_back(word.data());
        m_pointers.push_back(nullptr);
    }
    ArgumentVector(const ArgumentVector &) = delete;
    ArgumentVector &operator=(const ArgumentVector &) = delete;
    int Count() const { return static_cast<int>(m_words.size()); }
    char **Data() { return m_pointers.data(); }
    const std::string &operator[](int i) const { return m_words[std::size_t(i)]; }

private:
    std::vector<std::string> m_words;
    std::vector<char *> m_pointers;
};

// getopt_long keeps its place in globals. optind = 0 makes it start over,
// and one call on an empty vector does that start, so that the parse can
// then step over a number-like word itself before any word is read.
void RestartGetopt()
{
    char name[] = "mastertest-cli";
    char *none[] = {name, nullptr};
    opterr = 0;
    optind = 0;
    getopt_long(1, none, kShortOptions, kLongOptions, nullptr);
}

class Parser {
public:
    explicit Parser(std::span<const std::string> args) : m_argv(args) {}

    CommandLine Parse()
    {
        // getopt_long reads C strings: a word with a NUL in it would be cut
        // there, and read as another word.
        for (int i = 1; i < m_argv.Count(); ++i)
            if (m_argv[i].find('\0') != std::string::npos) {
                Error("a word holds a NUL character");
                return m_result;
            }
        RestartGetopt();
        bool midWord = false; // getopt_long is inside a word of short options
        for (;;) {
            if (!midWord && optind < m_argv.Count() && IsNumberLike(m_argv[optind])) {
                TakeWord(m_argv[optind++]);
                continue;
            }
            const int at = optind;
            const int c = getopt_long(m_argv.Count(), m_argv.Data(), kShortOptions, kLongOptions, nullptr);
            if (c == -1)
                break;
            midWord = optind == at;
            if (c == kOptJson)
                m_result.command.json = true; // also after an error: the error is then JSON too
            else if (m_failed)
                continue;
            else if (c == 'V')
                m_version = true;
            else if (c == 1)
                TakeWord(optarg);
            else
                TakeOption(c);
        }
        // The words after "--" are operands, whatever they look like.
        for (int i = optind; i < m_argv.Count() && !m_failed; ++i)
            TakeWord(m_argv[i]);
        if (m_version) {
            m_result.action = CommandLine::Action::Version;
            return m_result;
        }
        if (m_failed)
            return m_result;
        if (m_help) {
            m_result.action = CommandLine::Action::Help;
            if (m_verb != nullptr)
                m_result.helpVerb = m_verb->verb;
            return m_result;
        }
        if (m_expectPending) {
            Error("expect \"\": expect read or expect status");
            return m_result;
        }
        if (m_rangePending) {
            Error("i2c-dump: -r needs FIRST-LAST (0x00-0x3f)");
            return m_result;
        }
        if (m_verb == nullptr) {
            Error("no command given (mastertest-cli --help lists them)");
            return m_result;
        }
        m_result.command.verb = m_verb->verb;
        for (const unsigned option : m_options)
            if ((m_verb->options & option) == 0) {
                Error(std::string(m_verb->name) + " takes no " + OptionName(option));
                return m_result;
            }
        // A frame command reaches the card only with --send: what goes with
        // it is refused without it, rather than left undone unsaid.
        const Command &command = m_result.command;
        if ((m_verb->options & kSend) != 0 && !command.send && (!command.vcd.empty() || command.clockHz)) {
            Error(std::string(m_verb->name) + ": " + (command.vcd.empty() ? "--clock" : "--vcd") + " goes with --send");
            return m_result;
        }
        if (TakeOperands(*m_verb))
            m_result.action = CommandLine::Action::Execute;
        return m_result;
    }

private:
    void Error(std::string text)
    {
        if (m_failed)
            return;
        m_failed = true;
        m_result.action = CommandLine::Action::Error;
        m_result.error = std::move(text);
    }

    // The verb ("expect" takes the next word too), then its operands.
    void TakeWord(std::string_view word)
    {
        if (m_failed)
            return;
        if (m_rangePending) {
            m_rangePending = false;
            TakeRange(word);
            return;
        }
        if (m_expectPending) {
            m_expectPending = false;
            m_verb = word == "read" ? FindVerb("expect read") : word == "status" ? FindVerb("expect status") : nullptr;
            if (m_verb == nullptr && !m_help)
                Error("expect " + Quoted(word) + ": expect read or expect status");
        } else if (m_verb != nullptr) {
            m_operands.emplace_back(word);
        } else if (word == "expect") {
            m_expectPending = true;
        } else {
            m_verb = FindVerb(word);
            if (m_verb == nullptr && !m_help)
                Error("unknown command " + Quoted(word) + " (mastertest-cli --help lists them)");
        }
    }

    // The word getopt_long stopped at: the last it took.
    std::string LastWord() const { return m_argv[optind - 1]; }

    void TakeOption(int c)
    {
        Command &command = m_result.command;
        auto count = [&](const char *name, std::uint32_t min, std::uint32_t max, std::uint32_t &value) {
            if (!ReadDecimal(optarg, min, max, value))
                Error(std::string(name) + " takes a decimal count from " + std::to_string(min) + " to " +
                      std::to_string(max) + ", not " + Quoted(optarg));
        };
        switch (c) {
        case 'h': m_help = true; break;
        case 'y': m_options.push_back(kYes); break;
        case 'f': m_options.push_back(kForce); break;
        case 'a':
            m_options.push_back(kAll);
            command.allAddresses = true;
            break;
        case 'v':
            m_options.push_back(kVerbose);
            command.verbose = true;
            break;
        case 'q':
        case 'r':
            // i2c-dump's -r takes its range as the next word; i2c-scan's -r
            // and -q choose the probe.
            if (c == 'r' && m_verb != nullptr && m_verb->verb == Verb::I2cDump) {
                m_options.push_back(kRange);
                m_rangePending = true;
                break;
            }
            if (c == 'r' && m_verb != nullptr && m_verb->verb == Verb::I2cSet) {
                m_options.push_back(kReadBack);
                command.readBack = true;
                break;
            }
            m_options.push_back(kScanProbe);
            if (command.scanProbe != 0 && command.scanProbe != c)
                Error("i2c-scan: -q or -r, not both");
            command.scanProbe = char(c);
            break;
        case kOptRange:
            m_options.push_back(kRange);
            TakeRange(optarg);
            break;
        case kOptKeepGoing:
            m_options.push_back(kKeepGoing);
            command.keepGoing = true;
            break;
        case kOptOffset:
        case kOptSize: {
            m_options.push_back(kEepromRange);
            std::uint32_t value = 0;
            if (!ops::ReadI2cToolsNumber(optarg, 0xFFFFFFFF, value))
                Error(std::string(c == kOptOffset ? "--offset" : "--size") + " takes a number (256 or 0x100), not " +
                      Quoted(optarg));
            else if (c == kOptOffset)
                command.eepromOffset = value;
            else
                command.eepromSize = value;
            break;
        }
        case 'd':
            command.decode = true;
            m_options.push_back(kDecode);
            break;
        case kOptSend:
            command.send = true;
            m_options.push_back(kSend);
            break;
        case kOptBuffer:
            command.buffer = true;
            m_options.push_back(kBuffer);
            break;
        case kOptResetEach:
            command.resetEach = true;
            m_options.push_back(kResetEach);
            break;
        case kOptLoops:
            m_options.push_back(kLoops);
            count("--loops", 1, kMaxLoops, command.loops);
            break;
        case kOptMs:
            m_options.push_back(kMs);
            count("--ms", 1, kMaxMsPerLoop, command.ms);
            break;
        case kOptWait: count("--wait", 0, kMaxWaitSeconds, command.waitSeconds); break;
        case kOptVcd:
            m_options.push_back(kVcd);
            command.vcd = optarg;
            if (command.vcd.empty())
                Error("--vcd needs a file name");
            break;
        case kOptJunit:
            m_options.push_back(kJunit);
            command.junit = optarg;
            if (command.junit.empty())
                Error("--junit needs a file name");
            break;
        case kOptClock: {
            m_options.push_back(kClock);
            std::uint32_t hz = 0;
            if (!ReadDecimal(optarg, 0, kMaxClockHz, hz) || (hz != 0 && hz < kMinClockHz))
                Error("--clock takes a bus clock in Hz from " + std::to_string(kMinClockHz) + " to " +
                      std::to_string(kMaxClockHz) + " (decimal; 0 for the reset rate), not " + Quoted(optarg));
            else
                command.clockHz = hz;
            break;
        }
        case kOptPort:
            m_options.push_back(kServer);
            m_portGiven = true;
            count("--port", 0, 65535, command.port);
            break;
        case kOptUnix:
            m_options.push_back(kServer);
            command.unixPath = optarg;
            if (command.unixPath.empty())
                Error("--unix needs a socket path");
            break;
        case kOptListen:
            m_options.push_back(kServer);
            command.listen = optarg;
            if (command.listen.empty())
                Error("--listen needs an address");
            break;
        case kOptXvc:
            m_options.push_back(kServer);
            command.xvc = true;
            break;
        case kOptIdle:
            m_options.push_back(kServer);
            count("--idle", 1, kMaxIdleSeconds, command.idleSeconds);
            break;
        case kOptAll:
            m_options.push_back(kI2cDevOptions);
            command.allMasters = true;
            break;
        case kOptBus: {
            m_options.push_back(kI2cDevOptions);
            std::uint32_t number = 0;
            count("--bus", 0, kMaxI2cBusNumber, number);
            command.i2cBus = number;
            break;
        }
        case kOptType:
            m_options.push_back(kEepromOptions);
            command.eepromType = optarg;
            if (ops::FindEepromType(command.eepromType) == nullptr)
                Error("--type " + Quoted(optarg) + ": an EEPROM type is one of " + ops::EepromTypeNames());
            break;
        case kOptAddr:
            m_options.push_back(kEepromOptions);
            if (!ReadHexOperand(optarg, 0x7F, command.eepromAddress) || command.eepromAddress < 0x08 ||
                command.eepromAddress > 0x77)
                Error("--addr " + Quoted(optarg) + ": a 7-bit I2C address from 0x08 to 0x77 (hexadecimal)");
            break;
        case 's': {
            CardPosition position;
            if (std::string error = ReadPosition(optarg, position); !error.empty())
                Error(std::move(error));
            else
                command.card = position;
            break;
        }
        case 'm':
            m_options.push_back(kMaster);
            m_result.masterGiven = true;
            if (!ReadDecimal(optarg, 1, ops::kMastersPerBoard, command.master))
                Error("-m takes a master number from 1 to " + std::to_string(ops::kMastersPerBoard) + ", not " +
                      Quoted(optarg));
            break;
        case ':': Error(MissingValue(optopt)); break;
        default: // '?'
            if (optopt == 0)
                Error("unknown option " + Quoted(LastWord()));
            else if (optopt >= kOptJson)
                Error("option " + Quoted(LastWord()) + " takes no value");
            else
                Error("unknown option " + Quoted(std::string("-") + char(optopt)));
        }
    }

    static std::string MissingValue(int option)
    {
        switch (option) {
        case 's': return "-s needs a card position BB:SS";
        case 'm': return "-m needs a master number from 1 to " + std::to_string(ops::kMastersPerBoard);
        case kOptLoops: return "--loops takes a decimal count from 1 to " + std::to_string(kMaxLoops);
        case kOptMs: return "--ms takes a decimal count from 1 to " + std::to_string(kMaxMsPerLoop);
        case kOptWait: return "--wait takes a number of seconds from 0 to " + std::to_string(kMaxWaitSeconds);
        case kOptVcd: return "--vcd needs a file name";
        case kOptJunit: return "--junit needs a file name";
        case kOptClock: return "--clock needs a bus clock in Hz";
        case kOptPort: return "--port needs a TCP port from 0 to 65535";
        case kOptUnix: return "--unix needs a socket path";
        case kOptListen: return "--listen needs an address";
        case kOptIdle: return "--idle takes a number of seconds from 1 to " + std::to_string(kMaxIdleSeconds);
        case kOptBus: return "--bus needs an I2C bus number from 0 to " + std::to_string(kMaxI2cBusNumber);
        case kOptType: return "--type needs an EEPROM type (" + ops::EepromTypeNames() + ")";
        case kOptAddr: return "--addr needs a 7-bit I2C address";
        case kOptOffset: return "--offset needs a number";
        case kOptSize: return "--size needs a number";
        case kOptRange: return "--range needs FIRST-LAST";
        default: return "an option needs a value";
        }
    }

    bool TakeBytes(const VerbInfo &verb)
    {
        if (m_operands.size() > std::size_t(kByteListCapacity)) {
            Error(std::string(verb.name) + ": " + std::to_string(m_operands.size()) + " bytes, a byte list holds " +
                  std::to_string(kByteListCapacity));
            return false;
        }
        for (const std::string &word : m_operands) {
            std::uint32_t value = 0;
            if (!ReadHexOperand(word, 0xFF, value)) {
                Error(std::string(verb.name) + ": " + Quoted(word) + " is not a hexadecimal byte (00 to FF)");
                return false;
            }
            m_result.command.bytes.push_back(static_cast<std::uint8_t>(value));
        }
        return true;
    }

    bool Count(const VerbInfo &verb, std::size_t wanted)
    {
        if (m_operands.size() == wanted)
            return true;
        Error(std::string(verb.name) + (m_operands.size() < wanted ? ": missing operand" : ": too many operands") +
              " (usage: " + verb.name + (*verb.synopsis ? " " : "") + verb.synopsis + ")");
        return false;
    }

    bool TakeOperands(const VerbInfo &verb)
    {
        Command &command = m_result.command;
        switch (verb.verb) {
        case Verb::List:
        case Verb::Reset:
        case Verb::Status:
        case Verb::Read:
        case Verb::Probe:
        case Verb::Selftest: return Count(verb, 0);
        case Verb::Ctrl:
            if (!Count(verb, 1))
                return false;
            if (!ReadHexOperand(m_operands[0], kMaxCtrlValue, command.value)) {
                Error("ctrl: " + Quoted(m_operands[0]) + " is not a control value (hexadecimal, 00 to FF)");
                return false;
            }
            return true;
        case Verb::Write:
        case Verb::Run:
            if (!Count(verb, 1))
                return false;
            command.path = m_operands[0];
            return true;
        case Verb::I2c:
        case Verb::Tdi:
        case Verb::Tms: return TakeBytes(verb);
        case Verb::I2cRead:
            if (!Count(verb, 1))
                return false;
            if (!ReadDecimal(m_operands[0], 0, kMaxI2cReadBytes, command.value)) {
                Error("i2c-read: " + Quoted(m_operands[0]) + " is not a byte count from 0 to " +
                      std::to_string(kMaxI2cReadBytes) + " (decimal)");
                return false;
            }
            return true;
        case Verb::ExpectStatus:
            if (!Count(verb, 1))
                return false;
            if (!ReadHexOperand(m_operands[0], 0xFFFFFFFF, command.value)) {
                Error("expect status: " + Quoted(m_operands[0]) + " is not a hexadecimal word");
                return false;
            }
            return true;
        case Verb::ExpectRead: return TakeReadWords();
        case Verb::I2cScan: return TakeScanRange(verb);
        case Verb::I2cGet: return TakeGet(verb);
        case Verb::I2cSet: return TakeSet(verb);
        case Verb::I2cDump: return TakeDump(verb);
        case Verb::JtagScan: return Count(verb, 0);
        case Verb::JtagServer:
            if (!command.unixPath.empty() && (m_portGiven || !command.listen.empty())) {
                Error("jtag-server: --unix or --port/--listen, not both");
                return false;
            }
            if (command.xvc && !m_portGiven)
                command.port = ops::kXvcPort;
            return Count(verb, 0);
        case Verb::I2cDev:
            if (command.allMasters && m_result.masterGiven) {
                Error("i2c-dev: -m N or --all, not both");
                return false;
            }
            if (command.allMasters && !command.vcd.empty()) {
                Error("i2c-dev: --vcd goes with one master, not --all");
                return false;
            }
            return Count(verb, 0);
        case Verb::I2cTransfer:
            if (m_operands.empty())
                return Count(verb, 1);
            command.operands = m_operands;
            return true;
        case Verb::Eeprom:
            if (!Count(verb, 2))
                return false;
            if (m_operands[0] != "read" && m_operands[0] != "write" && m_operands[0] != "verify") {
                Error("eeprom " + Quoted(m_operands[0]) + ": eeprom read, write or verify");
                return false;
            }
            command.operands = m_operands;
            return TakeEepromGeometry();
        }
        return false;
    }

    // The EEPROM's base address and range, refused before any bus traffic.
    bool TakeEepromGeometry()
    {
        Command &command = m_result.command;
        const ops::EepromType &type = *ops::FindEepromType(command.eepromType);
        if (std::string fault = ops::EepromAddressFault(type, command.eepromAddress); !fault.empty()) {
            Error("eeprom --addr: " + fault);
            return false;
        }
        const std::uint32_t size =
            command.eepromSize.value_or(command.eepromOffset < type.size ? type.size - command.eepromOffset : 0);
        if (std::string fault = ops::EepromRangeFault(type, command.eepromOffset, size); !fault.empty()) {
            Error("eeprom: " + fault);
            return false;
        }
        if (command.json && command.operands[0] == "read" && command.operands[1] == "-") {
            Error("eeprom read -: the image and --json would share standard output");
            return false;
        }
        return true;
    }

    // An address operand of the i2c-tools commands: 0x08-0x77 (-a: 0x00-0x7F).
    bool TakeChip(const VerbInfo &verb, const std::string &word, std::uint32_t &chip)
    {
        const bool all = m_result.command.allAddresses;
        if (!ops::ReadI2cToolsNumber(word, 0x7F, chip) || chip < ops::FirstChipAddress(all) ||
            chip > ops::LastChipAddress(all)) {
            char range[32];
            std::snprintf(range, sizeof range, "0x%02x to 0x%02x", unsigned(ops::FirstChipAddress(all)),
                          unsigned(ops::LastChipAddress(all)));
            Error(std::string(verb.name) + ": " + Quoted(word) + ": a chip address is a number from " + range +
                  (all ? "" : " (-a: 0x00 to 0x7f)") + "; the bus is the master, -m N, not an operand");
            return false;
        }
        return true;
    }

    bool TakeByteNumber(const VerbInfo &verb, const std::string &word, const char *what, std::uint32_t max,
                        std::uint32_t &value)
    {
        if (ops::ReadI2cToolsNumber(word, max, value))
            return true;
        Error(std::string(verb.name) + ": " + Quoted(word) + ": " + what);
        return false;
    }

    bool TakeMode(const VerbInfo &verb, const std::string &word, const char *allowed)
    {
        if (std::string fault = ops::I2cModeFault(verb.name, word, allowed); !fault.empty()) {
            Error(std::move(fault));
            return false;
        }
        m_result.command.registerMode = word[0];
        return true;
    }

    bool TakeScanRange(const VerbInfo &verb)
    {
        Command &command = m_result.command;
        if (m_operands.size() > 2)
            return Count(verb, 2);
        const std::uint32_t low = ops::FirstChipAddress(command.allAddresses);
        const std::uint32_t high = ops::LastChipAddress(command.allAddresses);
        command.scanFirst = low;
        command.scanLast = high;
        for (std::size_t i = 0; i < m_operands.size(); ++i) {
            std::uint32_t value = 0;
            const std::uint32_t from = i == 0 ? low : command.scanFirst;
            if (!ops::ReadI2cToolsNumber(m_operands[i], 0x7F, value) || value < from || value > high) {
                char range[16];
                std::snprintf(range, sizeof range, "0x%02x-0x%02x", unsigned(from), unsigned(high));
                Error(std::string("i2c-scan: ") + (i == 0 ? "FIRST " : "LAST ") + Quoted(m_operands[i]) +
                      " out of range (" + range + ")" +
                      (m_operands.size() == 1 ? "; the bus is the master, -m N, not an operand" : ""));
                return false;
            }
            (i == 0 ? command.scanFirst : command.scanLast) = value;
        }
        return true;
    }

    bool TakeGet(const VerbInfo &verb)
    {
        Command &command = m_result.command;
        if (m_operands.empty() || m_operands.size() > 4)
            return Count(verb, m_operands.empty() ? 1 : 4);
        if (!TakeChip(verb, m_operands[0], command.chip))
            return false;
        if (m_operands.size() > 1) {
            std::uint32_t reg = 0;
            if (!TakeByteNumber(verb, m_operands[1], "a register is a number from 0x00 to 0xff", 0xFF, reg))
                return false;
            command.registerAddress = reg;
        }
        if (m_operands.size() > 2 && !TakeMode(verb, m_operands[2], ops::kI2cGetModes))
            return false;
        if (m_operands.size() > 3) {
            if (command.registerMode != 'i') {
                Error("i2c-get: LENGTH goes with mode i");
                return false;
            }
            if (!TakeByteNumber(verb, m_operands[3], "a block length is 1 to 32", 32, command.blockLength) ||
                command.blockLength == 0) {
                Error("i2c-get: " + Quoted(m_operands[3]) + ": a block length is 1 to 32");
                return false;
            }
        }
        return true;
    }

    bool TakeSet(const VerbInfo &verb)
    {
        Command &command = m_result.command;
        if (m_operands.size() < 2)
            return Count(verb, 2);
        if (!TakeChip(verb, m_operands[0], command.chip))
            return false;
        std::uint32_t reg = 0;
        if (!TakeByteNumber(verb, m_operands[1], "a register is a number from 0x00 to 0xff", 0xFF, reg))
            return false;
        command.registerAddress = reg;
        std::size_t end = m_operands.size();
        // A last word that is no number is the mode.
        std::uint32_t ignored = 0;
        if (end > 2 && !ops::ReadI2cToolsNumber(m_operands[end - 1], 0xFFFFFFFF, ignored)) {
            if (!TakeMode(verb, m_operands[end - 1], ops::kI2cSetModes))
                return false;
            --end;
        }
        for (std::size_t i = 2; i < end; ++i) {
            std::uint32_t value = 0;
            if (!TakeByteNumber(verb, m_operands[i], "a value is a number (0x42, 66)", 0xFFFF, value))
                return false;
            command.values.push_back(value);
        }
        ops::I2cSetRequest request;
        request.values = command.values;
        request.mode = command.registerMode;
        if (std::string fault = ops::I2cSetFault(request); !fault.empty()) {
            Error(std::move(fault));
            return false;
        }
        const char mode = ops::I2cSetMode(request);
        if (command.readBack && mode != 'b' && mode != 'w') {
            Error(std::string("i2c-set: -r reads back modes b and w, not ") + mode);
            return false;
        }
        return true;
    }

    bool TakeDump(const VerbInfo &verb)
    {
        Command &command = m_result.command;
        if (m_operands.empty() || m_operands.size() > 2)
            return Count(verb, m_operands.empty() ? 1 : 2);
        if (!TakeChip(verb, m_operands[0], command.chip))
            return false;
        if (m_operands.size() > 1 && !TakeMode(verb, m_operands[1], ops::kI2cDumpModes))
            return false;
        ops::I2cDumpRequest request;
        request.mode = command.registerMode != 0 ? command.registerMode : 'b';
        request.first = command.rangeFirst;
        request.last = command.rangeLast;
        if (std::string fault = ops::I2cDumpFault(request); !fault.empty()) {
            Error(std::move(fault));
            return false;
        }
        return true;
    }

    // i2cdump's -r FIRST-LAST.
    void TakeRange(std::string_view word)
    {
        const std::size_t dash = word.find('-', 1);
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        if (dash == std::string_view::npos || !ops::ReadI2cToolsNumber(word.substr(0, dash), 0xFF, first) ||
            !ops::ReadI2cToolsNumber(word.substr(dash + 1), 0xFF, last) || first > last) {
            Error("i2c-dump: -r " + Quoted(word) + ": FIRST-LAST, 0x00 <= FIRST <= LAST <= 0xff (0x00-0x3f)");
            return;
        }
        m_result.command.rangeFirst = first;
        m_result.command.rangeLast = last;
    }

    bool TakeReadWords()
    {
        Command &command = m_result.command;
        if (!m_operands.empty() && m_operands.back() == "empty") {
            command.restEmpty = true;
            m_operands.pop_back();
        }
        if (m_operands.empty() && !command.restEmpty) {
            Error("expect read: no word to compare (usage: expect read WORD... [empty])");
            return false;
        }
        if (m_operands.size() > 32) {
            Error("expect read: " + std::to_string(m_operands.size()) + " words, a read gives 32");
            return false;
        }
        for (const std::string &word : m_operands) {
            std::uint32_t value = 0;
            if (!ReadHexOperand(word, 0xFFFFFFFF, value)) {
                Error("expect read: " + Quoted(word) + " is not a hexadecimal word");
                return false;
            }
            command.words.push_back(value);
        }
        return true;
    }

    ArgumentVector m_argv;
    CommandLine m_result;
    const VerbInfo *m_verb = nullptr;
    std::vector<std::string> m_operands;
    std::vector<unsigned> m_options;
    bool m_expectPending = false;
    bool m_help = false;
    bool m_version = false;
    bool m_failed = false;
    bool m_portGiven = false;
    bool m_rangePending = false; // i2c-dump -r: the range is the next word
};

// A paragraph broken into lines of at most 79 characters.
std::string Wrapped(std::string_view paragraph)
{
    std::string text;
    std::size_t lineStart = 0;
    std::size_t i = 0;
    while (i < paragraph.size()) {
        const std::size_t end = std::min(paragraph.find(' ', i), paragraph.size());
        const std::string_view word = paragraph.substr(i, end - i);
        if (text.size() > lineStart && text.size() - lineStart + 1 + word.size() > 79) {
            text += '\n';
            lineStart = text.size();
        } else if (text.size() > lineStart) {
            text += ' ';
        }
        text += word;
        i = end + 1;
    }
    return text + "\n";
}

} // namespace

std::string PositionText(std::uint32_t bus, std::uint32_t slot)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x:%02x.0", bus & 0xFF, slot & 0xFF);
    return text;
}

CommandLine ParseCommandLine(std::span<const std::string> args)
{
    return Parser(args).Parse();
}

bool TakesMaster(Verb verb)
{
    return (InfoOf(verb).options & kMaster) != 0;
}

std::string VerbName(Verb verb)
{
    return InfoOf(verb).name;
}

std::string HelpText(std::optional<Verb> verb)
{
    if (verb) {
        const VerbInfo &info = InfoOf(*verb);
        return "Usage: mastertest-cli [-s BB:SS] [--json] " + std::string(info.name) + (*info.synopsis ? " " : "") +
               info.synopsis + "\n\n" + info.details;
    }
    std::string text =
        "Usage: mastertest-cli [-s BB:SS] [-m N] [--json] COMMAND [ARGUMENT...]\n"
        "       mastertest-cli [COMMAND] --help | --version\n"
        "\n"
        "Runs the bench console's operations on the four masters of a PLX 9030 card,\n"
        "over the same device libraries and text rules, from a shell or a script.\n"
        "\n"
        "Commands:\n";
    for (const VerbInfo &info : kVerbs) {
        std::string usage = std::string("  ") + info.name + (*info.synopsis ? " " : "") + info.synopsis;
        if (usage.size() > 30)
            usage += "\n" + std::string(32, ' ');
        else
            usage.resize(32, ' ');
        text += usage + info.summary + "\n";
    }
    text += "\n"
            "Options (anywhere on the line; --opt=value, --opt value, -s00:0a and -- ending\n"
            "the options are taken as shells take them):\n"
            "  -s BB:SS      the card at bus BB, slot SS (hexadecimal, as lspci writes and\n"
            "                takes it: 0a, 00:0a, 00:0a.0, 0000:00:0a.0); default: the last\n"
            "                card found, as the console selects; list shows that card only\n"
            "  -m N          the master a command works on, 1 to " + std::to_string(ops::kMastersPerBoard) + " (default 1)\n"
            "  --json        one JSON object a line on standard output (JSON Lines), an\n"
            "                error too: {\"error\": ..., \"exit\": N}\n"
            "  --vcd FILE    the waveform of what a command sent and got back, as VCD\n"
            "  --clock HZ    the master's bus clock set first (0: the reset rate)\n"
            "  --wait S      wait up to S seconds for a card another process holds\n"
            "  -h, --help    this text, or a command's (mastertest-cli COMMAND --help)\n"
            "  -V, --version the version\n"
            "\n"
            "Environment:\n"
            "  MASTERTEST_BENCH  the bench the device libraries drive (unset: one simulated\n"
            "                    card at 00:0a.0; see docs/bench.md)\n"
            "  MASTERTEST_TRACE  a file the device libraries append one line a call to\n"
            "\n";
    std::string exits = "Exit status:";
    for (const ExitMeaning &entry : kExitMeanings)
        exits += " " + std::to_string(entry.status) + " " + entry.meaning + (entry.status == kExitInterrupted ? "." : ";");
    text += Wrapped(exits);
    return text;
}

std::string VersionText()
{
    return std::string("mastertest-cli ") + MASTERTEST_VERSION + "\n";
}

} // namespace cli
