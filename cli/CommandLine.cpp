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
#include "ops/LoopPacer.h"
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
    kServer = 1u << 10, // --port, --unix, --listen
    kClock = 1u << 11,
    kI2cDevOptions = 1u << 12, // --all, --bus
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
    {Verb::Run, "run", "SCRIPT|- [--junit FILE] [-m N]", kMaster | kJunit, "run a script of commands, checking expect lines",
     "Runs SCRIPT (a regular file, or with - standard input), one command a line as\n"
     "on the command line (without the program name), in one session on the card.\n"
     "Blank lines and words from a # on are ignored; -s, -m and --json given to run\n"
     "hold for the lines that do not give their own. The whole script is read\n"
     "first: a line that is no command stops it before anything runs (exit status\n"
     "2). It stops at the first line that fails, naming it: an expectation that does\n"
     "not hold is exit status 1. It ends with one line: \"3 expectations held, 0\n"
     "missed\", and where it stopped.\n"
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
     "subsystem IDs; a bound kernel driver; the kernel's lockdown; the BARs in\n"
     "`resource`; the rights on resource0 and resource2; the Command register; the\n"
     "open; each BAR reached; the bridge's LAS0RR, LAS0BA, LAS0BRD, INTCSR and\n"
     "CNTRL; each master's STATUS (RECEIVER and LOST are never read: their reads\n"
     "take what they read). Exit status 1 when a step fails.\n"},
    {Verb::Selftest, "selftest", "", 0, "reset the card and check each master's loopback",
     "Resets the card, then on each master sets loopback, writes a known frame,\n"
     "reads it back whole and clears the control register again; then sends an I2C\n"
     "address frame to the EEPROM (A0) on master 1 (warn where nothing answers) and\n"
     "resets the card again. Prints the steps as probe does; exit status 1 when a\n"
     "step fails.\n"},
    {Verb::I2cScan, "i2c-scan", "[--vcd FILE] [--clock HZ] [-m N]", kMaster | kVcd | kClock, "what answers on the I2C bus, as i2cdetect shows it",
     "Probes the 7-bit addresses 0x08 to 0x77 as i2cdetect's default mode does (a\n"
     "quick write; at 0x30-0x37 and 0x50-0x5F a byte read) and prints i2cdetect's\n"
     "grid: \"--\" where nothing answered, the address where something did.\n"
     "  --vcd FILE     the scan's waveform (scl, sda) as a VCD file\n"
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n"},
    {Verb::I2cTransfer, "i2c-transfer", "MSG... [--vcd FILE] [--clock HZ] [-m N]", kMaster | kVcd | kClock,
     "I2C messages in i2ctransfer's syntax, one transfer",
     "Runs the messages as one transfer, a repeated START between them and one STOP\n"
     "at the end. MSG is {r|w}LENGTH[@ADDRESS] (without @ADDRESS, the previous\n"
     "one's), a write followed by its LENGTH bytes: w2@0x50 0x00 0x10 r4. A byte\n"
     "with a suffix fills the rest of its message: = the same, + rising, - falling,\n"
     "p pseudo-random. Each read message's bytes print on a line (0x12 0x34). A\n"
     "byte not acknowledged ends the transfer: exit status 3, naming the message\n"
     "and the byte.\n"
     "  --vcd FILE     the transfer's waveform (scl, sda) as a VCD file\n"
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n"},
    {Verb::Eeprom, "eeprom", "read|write|verify FILE [--type TYPE] [--addr ADDR] [--vcd FILE] [--clock HZ] [-m N]",
     kMaster | kEepromOptions | kVcd | kClock, "a 24cXX EEPROM's whole memory to or from FILE",
     "read: the whole memory into FILE. write: FILE (at most the memory's size)\n"
     "from offset 0, page by page with acknowledge polling, then verified.\n"
     "verify: the memory against FILE; a difference is exit status 1, with the\n"
     "first offset that differs. A progress bar shows on a terminal.\n"
     "  --type TYPE    24c01, 24c02 (the default), 24c04, 24c08, 24c16, 24c32, 24c64,\n"
     "                 24c128, 24c256 or 24c512\n"
     "  --addr ADDR    its 7-bit address (default 0x50)\n"
     "  --vcd FILE     the job's waveform (scl, sda) as a VCD file\n"
     "  --clock HZ     the I2C clock set first (0: the reset rate, 100 kHz)\n"},
    {Verb::JtagScan, "jtag-scan", "[--vcd FILE] [--clock HZ] [-m N]", kMaster | kVcd | kClock, "the JTAG chain: TAPs, IR lengths, IDCODEs",
     "Resets the chain and measures it: the number of TAPs (through BYPASS), each\n"
     "one's IR length (from the IR capture pattern) and IDCODE (or \"no IDCODE\"),\n"
     "with its JEDEC bank and manufacturer code; numbered from 0, the TAP nearest\n"
     "TDO, as OpenOCD numbers them. The chain is left in Test-Logic-Reset.\n"
     "  --vcd FILE     the scan's waveform (tck, tms, tdi, tdo) as a VCD file\n"
     "  --clock HZ     the TCK clock set first (0: the reset rate, 1 MHz)\n"},
    {Verb::JtagServer, "jtag-server", "[--port PORT | --unix PATH] [--listen ADDR] [-m N]", kMaster | kServer,
     "serve the master's JTAG port to OpenOCD (remote_bitbang)",
     "Serves OpenOCD's remote_bitbang protocol for the master's JTAG port, one client\n"
     "at a time, until Ctrl+C. The commands that come before OpenOCD waits for\n"
     "replies go to the bus as one frame. TRST is the master's TAP reset; SRST is not\n"
     "wired. Prints where it listens (\"listening on 127.0.0.1:3335\"); on stderr, a\n"
     "line per client. See docs/openocd.md.\n"
     "  --port PORT    the TCP port (default 3335; 0: a free one, printed)\n"
     "  --listen ADDR  the numeric address to listen on (default 127.0.0.1, this\n"
     "                 machine only; 0.0.0.0 or :: open the card to the network)\n"
     "  --unix PATH    a Unix socket instead, mode 0600; an existing file that is\n"
     "                 not a stale socket is not replaced\n"},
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
    kOptPort, kOptUnix, kOptListen, kOptClock,
    kOptAll, kOptBus,
};
constexpr char kShortOptions[] = "-:hVds:m:";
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
    case kServer: return "--port, --unix or --listen";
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
        case kOptBus: return "--bus needs an I2C bus number from 0 to " + std::to_string(kMaxI2cBusNumber);
        case kOptType: return "--type needs an EEPROM type (" + ops::EepromTypeNames() + ")";
        case kOptAddr: return "--addr needs a 7-bit I2C address";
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
        case Verb::I2cScan:
        case Verb::JtagScan: return Count(verb, 0);
        case Verb::JtagServer:
            if (!command.unixPath.empty() && (m_portGiven || !command.listen.empty())) {
                Error("jtag-server: --unix or --port/--listen, not both");
                return false;
            }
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
            return true;
        }
        return false;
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
            "  -m N          the master a command works on, 1 to 4 (default 1)\n"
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
