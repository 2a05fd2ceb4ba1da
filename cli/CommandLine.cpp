// CommandLine.cpp: the parse of one command (glibc's getopt_long over the
// words, the command's row of the table for what it takes) and its help.
#include "cli/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "cli/CommandOperands.h"
#include "cli/I2cDevNodes.h"
#include "cli/Operands.h"
#include "cli/Output.h"
#include "ops/Cards.h"
#include "ops/Eeprom.h"
#include "ops/I2cRegisters.h"
#include "ops/LoopPacer.h"

#ifndef MASTERTEST_VERSION
// Turns the words of one command into a CommandLine that says what to do: execute, show help, show
// the version or report an error. The table kVerbs names the verbs, the options each accepts and
// their help. Parser first walks the words through getopt_long, noting verb, operands and options
// in whatever order they come, and then judges whether they fit together. The first error is kept
// and later ones are dropped. Since getopt_long keeps its place in globals, two parses must not
// run at the same time.
#define MASTERTEST_VERSION "unknown"
#endif

namespace cli {

namespace {

// The names that go on from `first` as their first word ("expect read or
// expect status"), empty when none does.
std::string NamesAfter(std::string_view first)
{
    std::vector<std::string_view> names;
    for (const CommandRow &row : CommandTable()) {
        const std::string_view name = row.name;
        if (name.size() > first.size() && name.substr(0, first.size()) == first && name[first.size()] == ' ')
            names.push_back(name);
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
    return text;
}

// getopt_long's table. The long options without a short letter return
// these values; kShortOptions starts with '-' (operands come back in
// order, as value 1, so that a command's operands keep their order wherever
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
    // A digit must follow the minus: -5 and -1x qualify, -m and a lone - do not. No short option
    // is a digit, so this hides none.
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
        // getopt_long takes index 0 for the program name and starts reading at index 1.
        m_words.emplace_back("mastertest-cli");
        m_words.insert(m_words.end(), args.begin(), args.end());
        // The pointers are taken only when all words are in place. Adding a word later could move
        // the strings, and a short string keeps its text inside the string object, so its pointer
        // would go stale.
        for (std::string &word : m_words)
            m_pointers.push_back(word.data());
        // An argument vector ends with a null pointer; Count leaves it out.
        m_pointers.push_back(nullptr);
    }
    ArgumentVector(const ArgumentVector &) = delete;
    ArgumentVector &operator=(const ArgumentVector &) = delete;
    // Includes the program name, so the words typed are 1 to Count() - 1.
    int Count() const { return static_cast<int>(m_words.size()); }
    char **Data() { return m_pointers.data(); }
    // Reads the owned words, while getopt_long works on the pointers. The two stay in step because
    // the '-' at the start of kShortOptions keeps getopt_long from reordering the pointers, so
    // optind is a valid index for both.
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
    // getopt_long then prints nothing itself; its errors come back as '?' or ':' and get their
    // wording in TakeOption.
    opterr = 0;
    optind = 0;
    // Returns -1 at once but leaves optind at 1. Otherwise the first look at m_argv[optind] in
    // Parse would find the program name.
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
            m_result.helpCommand = m_row;
            return m_result;
        }
        if (!m_firstWord.empty()) {
            Error(m_firstWord + " \"\": " + NamesAfter(m_firstWord));
            return m_result;
        }
        if (m_rangePending) {
            Error("i2c-dump: -r needs FIRST-LAST (0x00-0x3f)");
            return m_result;
        }
        if (m_row == nullptr) {
            Error("no command given (mastertest-cli --help lists them)");
            return m_result;
        }
        m_result.command.row = m_row;
        for (const unsigned option : m_options)
            if ((m_row->options & option) == 0) {
                Error(std::string(m_row->name) + " takes no " + OptionName(option));
                return m_result;
            }
        // A frame command reaches the card only with --send: what goes with
        // it is refused without it, rather than left undone unsaid.
        const Command &command = m_result.command;
        if ((m_row->options & kSend) != 0 && !command.send && (!command.vcd.empty() || command.clockHz)) {
            Error(std::string(m_row->name) + ": " + (command.vcd.empty() ? "--clock" : "--vcd") + " goes with --send");
            return m_result;
        }
        OperandWords operands(*m_row, std::move(m_operands), m_result.command, m_result.masterGiven, m_portGiven);
        if (m_row->takeOperands(operands))
            m_result.action = CommandLine::Action::Execute;
        else
            Error(operands.Refusal());
        return m_result;
    }

private:
    // Keeps the first error, as later ones may only follow from it. It does not stop the caller,
    // which has to return by itself; m_failed then makes TakeWord and the walk ignore what is
    // left, except --json.
    void Error(std::string text)
    {
        if (m_failed)
            return;
        m_failed = true;
        m_result.action = CommandLine::Action::Error;
        m_result.error = std::move(text);
    }

    // The command's name (a first word such as "expect" takes the next word
    // too), then its operands.
    void TakeWord(std::string_view word)
    {
        if (m_failed)
            return;
        if (m_rangePending) {
            m_rangePending = false;
            TakeRange(word);
            return;
        }
        if (!m_firstWord.empty()) {
            const std::string first = std::exchange(m_firstWord, {});
            m_row = FindCommand(first + " " + std::string(word));
            if (m_row == nullptr && !m_help)
                Error(first + " " + Quoted(word) + ": " + NamesAfter(first));
        } else if (m_row != nullptr) {
            m_operands.emplace_back(word);
        } else if (!NamesAfter(word).empty()) {
            m_firstWord = word;
        } else {
            m_row = FindCommand(word);
            if (m_row == nullptr && !m_help)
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
            // i2c-dump's -r takes its range as the next word, i2c-set's reads
            // back; i2c-scan's -r and -q choose the probe.
            if (c == 'r' && m_row != nullptr && (m_row->options & kRange) != 0) {
                m_options.push_back(kRange);
                m_rangePending = true;
                break;
            }
            if (c == 'r' && m_row != nullptr && (m_row->options & kReadBack) != 0) {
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

    ArgumentVector m_argv;
    CommandLine m_result;
    const CommandRow *m_row = nullptr;
    std::vector<std::string> m_operands;
    std::vector<unsigned> m_options;
    std::string m_firstWord; // the first word of a two-word name, waiting for its second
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
        // After the last word find gives npos, which min turns into the end of the text. i then
        // moves past the size and the loop ends.
        const std::size_t end = std::min(paragraph.find(' ', i), paragraph.size());
        const std::string_view word = paragraph.substr(i, end - i);
        // The 1 is the blank before the word. On a line of 70 characters a word of 8 makes 79 and
        // fits, while one of 9 makes 80 and goes to the next line. A word longer than 79 stands
        // uncut on its own line, since an empty line takes any word.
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

CommandLine ParseCommandLine(std::span<const std::string> args)
{
    // A new Parser for each call, so nothing of an earlier command carries over, which matters
    // when several commands are parsed in one process.
    return Parser(args).Parse();
}

std::string HelpText(const CommandRow *row)
{
    if (row != nullptr)
        return "Usage: mastertest-cli [-s BB:SS] [--json] " + std::string(row->name) + (*row->synopsis ? " " : "") +
               row->synopsis + "\n\n" + row->details;
    std::string text =
        "Usage: mastertest-cli [-s BB:SS] [-m N] [--json] COMMAND [ARGUMENT...]\n"
        "       mastertest-cli [COMMAND] --help | --version\n"
        "\n"
        "Runs the bench console's operations on the four masters of a PLX 9030 card,\n"
        "over the same device libraries and text rules, from a shell or a script.\n"
        "\n"
        "Commands:\n";
    for (const CommandRow &row : CommandTable()) {
        std::string usage = std::string("  ") + row.name + (*row.synopsis ? " " : "") + row.synopsis;
        if (usage.size() > 30)
            usage += "\n" + std::string(32, ' ');
        else
            usage.resize(32, ' ');
        text += usage + row.summary + "\n";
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

// Gives \"unknown\" when the build defines no MASTERTEST_VERSION.
std::string VersionText()
{
    return std::string("mastertest-cli ") + MASTERTEST_VERSION + "\n";
}

} // namespace cli
