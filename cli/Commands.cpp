// Commands.cpp: the command table: each command's words, help, needs and
// the function that runs it; the other files of the tool read it from here.
#include "cli/Commands.h"

#include "cli/BusJobCommands.h"
#include "cli/CommandOperands.h"
#include "cli/RegisterCommands.h"
#include "cli/Script.h"
#include "cli/Session.h"

namespace cli {

namespace {

// A command of the session that needs no card of its own choice.
template <int (Session::*run)(const Command &, std::string_view)>
int OnSession(Session &session, const Command &command, const CardTarget *, std::string_view where)
{
    return (session.*run)(command, where);
}

// A command of the session on the card and master it selected.
template <int (Session::*run)(const Command &, const CardTarget &, std::string_view)>
int OnCard(Session &session, const Command &command, const CardTarget *target, std::string_view where)
{
    return (session.*run)(command, *target, where);
}

// A frame the console's button builds, sent with --send.
template <FrameButton button>
int Frame(Session &session, const Command &command, const CardTarget *target, std::string_view where)
{
    return session.BuildFrame(command, target, where, button);
}

// A bus job on the selected master, on its I2C bus or its JTAG port.
template <BusJob job, frame::CellKind bus>
int Job(Session &, const Command &command, const CardTarget *target, std::string_view where)
{
    return RunBusJob(command, target->master, bus, job, where);
}

std::string FrameFromStandardInput(const Command &command)
{
    return command.path == "-" ? "write -: standard input holds the script, so the frame must come from a file" : "";
}

std::string ImageFromStandardInput(const Command &command)
{
    if (command.operands[0] == "read" || command.operands[1] != "-")
        return {};
    return "eeprom " + command.operands[0] + " -: standard input holds the script, so the image must come from a file";
}

// The help lines of the options every frame command takes, after its own.
#define MASTERTEST_FRAME_SEND_HELP                                                   \
    "  --send         write the frame once to the emitter FIFO\n"                   \
    "  --vcd FILE     with --send, the frame's waveform as a VCD file\n"            \
    "  --clock HZ     with --send, the bus clock set first (0: the reset rate)\n"   \
    "  -d, --decode   print what the frame will do on the bus\n"

constexpr CommandRow kCommands[] = {
    {"list", "", 0, "the cards found: position, IDs, opened or not",
     "Lists the PLX 9030 cards found on buses 0-3, one a line: position as lspci\n"
     "writes it, vendor:device, whether the card is open (the first 4 found are\n"
     "opened), and which one the other commands use.\n",
     TakeNoOperand, CardUse::Opened, ScriptUse::Line, OnSession<&Session::List>},
    {"reset", "", 0, "reset the card (the console's reset button)",
     "Resets the card: its four masters empty their FIFOs and clear status and\n"
     "control (PlxPciBoardReset).\n",
     TakeNoOperand, CardUse::Selected, ScriptUse::Line, OnCard<&Session::Reset>},
    {"status", "[-d] [-m N]", kMaster | kDecode, "read a master's status register",
     "Prints the status register as the console shows it (\"%.2X\").\n"
     "  -d, --decode   its flags and FIFO levels\n",
     TakeNoOperand, CardUse::Selected, ScriptUse::Line, OnCard<&Session::Status>},
    {"read", "[-d] [-m N]", kMaster | kDecode, "read 32 words from a master's receiver FIFO",
     "Prints the 32 words of one receiver FIFO read, one a line.\n"
     "  -d, --decode   what came back: I2C bytes with ACK/NACK, JTAG TDO bytes, empty\n",
     TakeNoOperand, CardUse::Selected, ScriptUse::Line, OnCard<&Session::Read>},
    {"ctrl", "HEX [-m N]", kMaster, "write a master's control register (00 to FF)",
     "Writes HEX (two hexadecimal digits at most, as the console's edit takes) to\n"
     "the control register: 01 loopback, 02 hold, 00 back to normal.\n",
     TakeControlValue, CardUse::Selected, ScriptUse::Line, OnCard<&Session::Ctrl>},
    {"write", "FILE|- [--loops N] [--ms M] [--reset-each] [-d] [-m N]",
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
     "  -d, --decode   print what the frame will do on the bus first\n",
     TakePath, CardUse::Selected, ScriptUse::Line, OnCard<&Session::Write>, FrameFromStandardInput},
    {"i2c", "[--buffer] [--send [--vcd FILE] [--clock HZ]] [-d] BYTE... [-m N]",
     kMaster | kBuffer | kSend | kVcd | kClock | kDecode,
     "an I2C frame from bytes (the I2C \"--->\" button)",
     "Builds the I2C frame of the bytes (at most 50, the address byte first) as the\n"
     "console's I2C \"--->\" button does, length patch included, and prints it.\n"
     "  --buffer       as \"Wr/ I2c Buf \" does: the bytes after the first go to the\n"
     "                 I2C buffer, and the frame starts with 80\n"
     MASTERTEST_FRAME_SEND_HELP,
     TakeBytes, CardUse::WhenSent, ScriptUse::Line, Frame<FrameButton::I2c>},
    {"i2c-read", "[--send [--vcd FILE] [--clock HZ]] [-d] COUNT [-m N]",
     kMaster | kSend | kVcd | kClock | kDecode,
     "the frame of an I2C buffer read of COUNT bytes (0 to 111)",
     "Asks the master library for the frame that reads COUNT bytes (0 to 111) from\n"
     "the EEPROM into the I2C buffer, as the button beside \"Read I2C byte count\"\n"
     "does, and prints it.\n"
     MASTERTEST_FRAME_SEND_HELP,
     TakeReadCount, CardUse::Selected, ScriptUse::Line, Frame<FrameButton::I2cRead>},
    {"tdi", "[--buffer] [--send [--vcd FILE] [--clock HZ]] [-d] BYTE... [-m N]",
     kMaster | kBuffer | kSend | kVcd | kClock | kDecode,
     "a JTAG TDI frame from bytes (the upper JTAG \"--->\")",
     "Builds the JTAG TDI frame of the bytes (at most 50) as the upper JTAG \"--->\"\n"
     "does, length patch included, and prints it.\n"
     "  --buffer       as \"Wr/ TDI Buf\" does: the bytes go to the TDI buffer first\n"
     MASTERTEST_FRAME_SEND_HELP,
     TakeBytes, CardUse::WhenSent, ScriptUse::Line, Frame<FrameButton::Tdi>},
    {"tms", "[--buffer] [--send [--vcd FILE] [--clock HZ]] [-d] BYTE... [-m N]",
     kMaster | kBuffer | kSend | kVcd | kClock | kDecode,
     "a JTAG TMS frame from bytes (the lower JTAG \"--->\")",
     "Builds the JTAG TMS frame of the bytes (at most 50) as the lower JTAG \"--->\"\n"
     "does, length patch included, and prints it.\n"
     "  --buffer       as \"Wr/ TMS Buf\" does: the bytes go to the TMS buffer first\n"
     MASTERTEST_FRAME_SEND_HELP,
     TakeBytes, CardUse::WhenSent, ScriptUse::Line, Frame<FrameButton::Tms>},
    {"run", "SCRIPT|- [--keep-going] [--junit FILE] [-m N]", kMaster | kJunit | kKeepGoing,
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
     "                 its line and text; a missed one with what was expected and read\n",
     TakePath, CardUse::PerLine, ScriptUse::Refused, RunScriptCommand},
    {"expect read", "WORD... [empty] [-m N]", kMaster, "read the receiver FIFO and compare",
     "Reads 32 words from the receiver FIFO; the first ones must be the WORDs given,\n"
     "and with \"empty\" every word after them must read FFFFFFFF (an empty FIFO).\n",
     TakeReadWords, CardUse::Selected, ScriptUse::Expectation, OnCard<&Session::ExpectRead>},
    {"expect status", "WORD [-m N]", kMaster, "read the status register and compare",
     "Reads the status register; it must be WORD.\n",
     TakeStatusWord, CardUse::Selected, ScriptUse::Expectation, OnCard<&Session::ExpectStatus>},
    {"probe", "", 0, "check the card's bring-up step by step",
     "Checks the bring-up of the card (-s: any position, also one the scan does\n"
     "not look at) step by step and prints each step with pass, warn or fail, what\n"
     "was found and, for a step that did not pass, the fix: address, IDs and\n"
     "subsystem IDs; a bound kernel driver and driver_override; the kernel's\n"
     "lockdown; the BARs in `resource`; the rights on resource0 and resource2; the\n"
     "Command register; runtime power management; who holds the card; each BAR\n"
     "reached; the bridge's LAS0RR, LAS0BA, LAS0BRD, INTCSR and CNTRL; each\n"
     "master's STATUS and CONTROL (RECEIVER and LOST are never read: their reads\n"
     "take what they read). It opens and writes nothing, and says what an open\n"
     "would change. Exit status 1 when a step fails.\n",
     TakeNoOperand, CardUse::Scanned, ScriptUse::Line, OnSession<&Session::Probe>},
    {"selftest", "", 0, "reset the card and check each master's loopback",
     "Says on stderr what it does to the card, then resets the card, then on each\n"
     "master sets loopback, writes a known frame, reads it back whole and clears\n"
     "the control register again; then sends an I2C address frame to the EEPROM\n"
     "(A0) on master 1 (warn where nothing answers) and resets the card again.\n"
     "Prints the steps as probe does; exit status 1 when a step fails.\n",
     TakeNoOperand, CardUse::Selected, ScriptUse::Line, OnCard<&Session::Selftest>},
    {"i2c-scan", "[-y] [-a] [-q|-r] [FIRST [LAST]] [--vcd FILE] [--clock HZ] [-m N]",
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
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n",
     TakeScanRange, CardUse::Selected, ScriptUse::Line, Job<I2cScan, frame::CellKind::I2c>},
    {"i2c-transfer", "[-y] [-f] [-v] MSG... [--vcd FILE] [--clock HZ] [-m N]",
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
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n",
     TakeMessages, CardUse::Selected, ScriptUse::Line, Job<I2cTransfer, frame::CellKind::I2c>},
    {"eeprom",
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
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n",
     TakeEepromAction, CardUse::Selected, ScriptUse::Line, Job<Eeprom, frame::CellKind::I2c>, ImageFromStandardInput},
    {"jtag-scan", "[-y] [--vcd FILE] [--clock HZ] [-m N]", kMaster | kVcd | kClock | kYes,
     "the JTAG chain: TAPs, IR lengths, IDCODEs",
     "Resets the chain and measures it: the number of TAPs (through BYPASS), each\n"
     "one's IR length (from the IR capture pattern) and IDCODE (or \"no IDCODE\"),\n"
     "with its JEDEC bank and manufacturer code; numbered from 0, the TAP nearest\n"
     "TDO, as OpenOCD numbers them. The chain is left in Test-Logic-Reset.\n"
     "  --vcd FILE     the scan's waveform (tck, tms, tdi, tdo) as a VCD file\n"
     "  --clock HZ     the TCK clock set first (0: the reset rate, 1 MHz)\n",
     TakeNoOperand, CardUse::Selected, ScriptUse::Line, Job<JtagScan, frame::CellKind::Jtag>},
    {"jtag-server", "[--xvc] [--port PORT | --unix PATH] [--listen ADDR] [--idle SECONDS] [-m N]",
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
     "  --idle SECONDS end a client that sends nothing for that long (default: never)\n",
     TakeServerEndpoint, CardUse::Selected, ScriptUse::Line, OnCard<&Session::JtagServer>},
    {"i2c-get", "[-y] [-f] [-a] ADDR [REG [MODE [LENGTH]]] [--vcd FILE] [--clock HZ] [-m N]",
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
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n",
     TakeRegisterRead, CardUse::Selected, ScriptUse::Line, Job<I2cGet, frame::CellKind::I2c>},
    {"i2c-set", "[-y] [-f] [-a] [-r] ADDR REG [VALUE]... [MODE] [--vcd FILE] [--clock HZ] [-m N]",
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
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n",
     TakeRegisterWrite, CardUse::Selected, ScriptUse::Line, Job<I2cSet, frame::CellKind::I2c>},
    {"i2c-dump", "[-y] [-f] [-a] [-r FIRST-LAST] ADDR [MODE] [--vcd FILE] [--clock HZ] [-m N]",
     kMaster | kVcd | kClock | kYes | kForce | kAll | kRange, "a chip's registers as i2cdump's table",
     "Reads the registers of the chip at ADDR as i2cdump does and prints i2cdump's\n"
     "table: 16 registers a row with the ASCII column, XX where a read was refused.\n"
     "MODE b byte data (the default), w words (eight a row), W words at even\n"
     "registers, c consecutive bytes after one pointer write, i I2C blocks of 32.\n"
     "A refused read is shown, not an error; exit status 0.\n"
     "  -r, --range FIRST-LAST\n"
     "                 only these registers (0x00-0x3f; W: FIRST even, LAST odd)\n"
     "  -y, -f         accepted, as i2cdump's (nothing is asked; no kernel driver)\n"
     "  -a             ADDR may be 0x00 to 0x7f\n"
     "  --vcd FILE     the dump's waveform (scl, sda) as a VCD file\n"
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n",
     TakeRegisterDump, CardUse::Selected, ScriptUse::Line, Job<I2cDump, frame::CellKind::I2c>},
    {"i2c-dev", "[-m N | --all] [--bus NUMBER] [--vcd FILE] [--clock HZ]",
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
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n",
     TakeServedMasters, CardUse::Selected, ScriptUse::Line, OnCard<&Session::I2cDev>},
};

#undef MASTERTEST_FRAME_SEND_HELP

} // namespace

std::span<const CommandRow> CommandTable()
{
    return kCommands;
}

const CommandRow *FindCommand(std::string_view name)
{
    for (const CommandRow &row : kCommands)
        if (name == row.name)
            return &row;
    return nullptr;
}

bool TakesMaster(const CommandRow &row)
{
    return (row.options & kMaster) != 0;
}

} // namespace cli
