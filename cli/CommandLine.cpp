// CommandLine.cpp: the command table, the parse of one command and its
// help. Hexadecimal operands are read by the console's "%x" rule, and must
// be a number from end to end; counts are decimal.
#include "cli/CommandLine.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "ops/LoopPacer.h"
#include "rules/HexScan.h"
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
    {Verb::Status, "status", "[-d]", kDecode, "read master 1's status register",
     "Prints the status register as the console shows it (\"%.2X\").\n"
     "  -d, --decode   its flags and FIFO levels\n"},
    {Verb::Read, "read", "[-d]", kDecode, "read 32 words from master 1's receiver FIFO",
     "Prints the 32 words of one receiver FIFO read, one a line.\n"
     "  -d, --decode   what came back: I2C bytes with ACK/NACK, JTAG TDO bytes, empty\n"},
    {Verb::Ctrl, "ctrl", "HEX", 0, "write master 1's control register (00 to FF)",
     "Writes HEX (two hexadecimal digits at most, as the console's edit takes) to\n"
     "the control register: 01 loopback, 02 hold, 00 back to normal.\n"},
    {Verb::Write, "write", "FILE|- [--loops N] [--ms M] [--reset-each] [-d]", kLoops | kMs | kResetEach | kDecode,
     "the FIFO write loop with a frame file (or words on standard input)",
     "Reads a frame file (or, with -, hexadecimal words from standard input) and\n"
     "writes its words to master 1's emitter FIFO once a loop, as \"Dalvo FIFO\n"
     "write\" does; ends with \"Cycle completed   (Reset button)\", or on Ctrl+C with\n"
     "\"Interrupt : n loop(s) completed.\". A progress line shows on a terminal.\n"
     "  --loops N      loops to run, 1 to 1000000 (default 1)\n"
     "  --ms M         ms/loop, 1 to 5000 (default 100): each write comes M ms after\n"
     "                 the previous one\n"
     "  --reset-each   reset the card at the start of every loop\n"
     "  -d, --decode   print what the frame will do on the bus first\n"},
    {Verb::I2c, "i2c", "[--buffer] [--send] [-d] BYTE...", kBuffer | kSend | kDecode,
     "an I2C frame from bytes (the I2C \"--->\" button)",
     "Builds the I2C frame of the bytes (at most 50, the address byte first) as the\n"
     "console's I2C \"--->\" button does, length patch included, and prints it.\n"
     "  --buffer       as \"Wr/ I2c Buf \" does: the bytes after the first go to the\n"
     "                 I2C buffer, and the frame starts with 80\n"
     "  --send         write the frame once to the emitter FIFO\n"
     "  -d, --decode   print what the frame will do on the bus\n"},
    {Verb::I2cRead, "i2c-read", "[--send] [-d] N", kSend | kDecode,
     "the frame of an I2C buffer read of N bytes (0 to 111)",
     "Asks the master library for the frame that reads N bytes (0 to 111) from the\n"
     "EEPROM into the I2C buffer, as the button beside \"Read I2C byte count\" does,\n"
     "and prints it.\n"
     "  --send         write the frame once to the emitter FIFO\n"
     "  -d, --decode   print what the frame will do on the bus\n"},
    {Verb::Tdi, "tdi", "[--buffer] [--send] [-d] BYTE...", kBuffer | kSend | kDecode,
     "a JTAG TDI frame from bytes (the upper JTAG \"--->\")",
     "Builds the JTAG TDI frame of the bytes (at most 50) as the upper JTAG \"--->\"\n"
     "does, length patch included, and prints it.\n"
     "  --buffer       as \"Wr/ TDI Buf\" does: the bytes go to the TDI buffer first\n"
     "  --send         write the frame once to the emitter FIFO\n"
     "  -d, --decode   print what the frame will do on the bus\n"},
    {Verb::Tms, "tms", "[--buffer] [--send] [-d] BYTE...", kBuffer | kSend | kDecode,
     "a JTAG TMS frame from bytes (the lower JTAG \"--->\")",
     "Builds the JTAG TMS frame of the bytes (at most 50) as the lower JTAG \"--->\"\n"
     "does, length patch included, and prints it.\n"
     "  --buffer       as \"Wr/ TMS Buf\" does: the bytes go to the TMS buffer first\n"
     "  --send         write the frame once to the emitter FIFO\n"
     "  -d, --decode   print what the frame will do on the bus\n"},
    {Verb::Run, "run", "SCRIPT", 0, "run a script of commands, checking expect lines",
     "Runs SCRIPT, one command a line as on the command line (without the program\n"
     "name), in one session on the card. Blank lines and words from a # on are\n"
     "ignored. The whole script is read first: a line that is no command stops it\n"
     "before anything runs (exit status 2). It stops at the first expectation that\n"
     "does not hold, naming its line (exit status 1).\n"},
    {Verb::ExpectRead, "expect read", "WORD... [empty]", 0, "read the receiver FIFO and compare",
     "Reads 32 words from the receiver FIFO; the first ones must be the WORDs given,\n"
     "and with \"empty\" every word after them must read FFFFFFFF (an empty FIFO).\n"},
    {Verb::ExpectStatus, "expect status", "WORD", 0, "read the status register and compare",
     "Reads the status register; it must be WORD.\n"},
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

// A hexadecimal operand by the "%x" rule, which must take the whole word and
// fit `max`. Leading zeros aside, more than eight digits do not fit.
bool ReadHexOperand(std::string_view word, std::uint32_t max, std::uint32_t &value)
{
    hexscan::TextSource in{word.data(), word.data() + word.size()};
    std::uint32_t read = 0;
    if (word.empty() || hexscan::IsSpace(static_cast<unsigned char>(word[0])) || !hexscan::ScanValue(in, read) ||
        in.pos != in.end)
        return false;
    std::size_t digits = 0;
    bool significant = false;
    std::string_view rest = word;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-'))
        rest.remove_prefix(1);
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        rest.remove_prefix(2);
    for (const char c : rest) {
        significant = significant || c != '0';
        digits += significant ? 1 : 0;
    }
    if (digits > 8 || read > max)
        return false;
    value = read;
    return true;
}

bool ReadDecimal(std::string_view word, std::uint32_t min, std::uint32_t max, std::uint32_t &value)
{
    std::uint32_t read = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), read);
    if (error != std::errc() || end != word.data() + word.size() || word.empty() || read < min || read > max)
        return false;
    value = read;
    return true;
}

std::string Quoted(std::string_view word)
{
    return "\"" + std::string(word) + "\"";
}

class Parser {
public:
    explicit Parser(std::span<const std::string> args) : m_args(args) {}

    CommandLine Parse()
    {
        std::vector<std::string_view> operands;
        const VerbInfo *verb = nullptr;
        bool help = false;
        for (std::size_t i = 0; i < m_args.size(); ++i) {
            const std::string_view word = m_args[i];
            if (word == "--help" || word == "-h") {
                help = true;
            } else if (word == "--version") {
                m_result.action = CommandLine::Action::Version;
                return m_result;
            } else if (word == "--json") {
                m_result.command.json = true;
            } else if (word == "-s") {
                if (++i == m_args.size())
                    return Error("-s needs a card position BB:SS");
                if (!ReadPosition(m_args[i]))
                    return Error("-s " + Quoted(m_args[i]) + ": a card position is BB:SS in hexadecimal (bus 00-FF, "
                                 "slot 00-1F), as in 00:0a or 00:0a.0");
            } else if (word.size() > 1 && word[0] == '-' && (word[1] == '-' || !IsNumberLike(word))) {
                if (!TakeOption(word, i))
                    return m_result;
            } else if (verb == nullptr) {
                if (word == "expect") {
                    const std::string_view what = i + 1 < m_args.size() ? std::string_view(m_args[i + 1]) : "";
                    verb = what == "read" ? FindVerb("expect read") : what == "status" ? FindVerb("expect status")
                                                                                       : nullptr;
                    if (verb == nullptr && !help)
                        return Error("expect " + Quoted(what) + ": expect read or expect status");
                    ++i;
                } else {
                    verb = FindVerb(word);
                    if (verb == nullptr)
                        return Error("unknown command " + Quoted(word) + " (mastertest-cli --help lists them)");
                }
            } else {
                operands.push_back(word);
            }
        }
        if (help) {
            m_result.action = CommandLine::Action::Help;
            if (verb != nullptr)
                m_result.helpVerb = verb->verb;
            return m_result;
        }
        if (verb == nullptr)
            return Error("no command given (mastertest-cli --help lists them)");
        m_result.command.verb = verb->verb;
        for (const unsigned option : m_options)
            if ((verb->options & option) == 0)
                return Error(std::string(verb->name) + " takes no " + OptionName(option));
        if (!TakeOperands(*verb, operands))
            return m_result;
        m_result.action = CommandLine::Action::Execute;
        return m_result;
    }

private:
    static bool IsNumberLike(std::string_view word)
    {
        return word.size() > 1 && word[1] >= '0' && word[1] <= '9';
    }

    static std::string OptionName(unsigned option)
    {
        switch (option) {
        case kDecode: return "-d";
        case kSend: return "--send";
        case kBuffer: return "--buffer";
        case kLoops: return "--loops";
        case kMs: return "--ms";
        case kResetEach: return "--reset-each";
        default: return "option";
        }
    }

    CommandLine Error(std::string text)
    {
        m_result.action = CommandLine::Action::Error;
        m_result.error = std::move(text);
        return m_result;
    }

    bool ReadPosition(std::string_view word)
    {
        // BB:SS, or BB:SS.0 as lspci writes it (function 0 is the only one).
        if (word.size() > 2 && word.substr(word.size() - 2) == ".0")
            word.remove_suffix(2);
        const std::size_t colon = word.find(':');
        std::uint32_t bus = 0;
        std::uint32_t slot = 0;
        if (colon == std::string_view::npos || !IsPlainHex(word.substr(0, colon)) ||
            !IsPlainHex(word.substr(colon + 1)) || !ReadHexOperand(word.substr(0, colon), 0xFF, bus) ||
            !ReadHexOperand(word.substr(colon + 1), 0x1F, slot))
            return false;
        m_result.command.card = CardPosition{bus, slot};
        return true;
    }

    static bool IsPlainHex(std::string_view word)
    {
        if (word.empty() || word.size() > 2)
            return false;
        for (const char c : word)
            if (hexscan::DigitValue(static_cast<unsigned char>(c)) < 0)
                return false;
        return true;
    }

    bool TakeOption(std::string_view word, std::size_t &i)
    {
        Command &command = m_result.command;
        auto count = [&](const char *name, std::uint32_t min, std::uint32_t max, std::uint32_t &value) {
            if (++i == m_args.size() || !ReadDecimal(m_args[i], min, max, value)) {
                Error(std::string(name) + " takes a decimal count from " + std::to_string(min) + " to " +
                      std::to_string(max) + (i < m_args.size() ? ", not " + Quoted(m_args[i]) : ""));
                return false;
            }
            return true;
        };
        if (word == "-d" || word == "--decode") {
            command.decode = true;
            m_options.push_back(kDecode);
        } else if (word == "--send") {
            command.send = true;
            m_options.push_back(kSend);
        } else if (word == "--buffer") {
            command.buffer = true;
            m_options.push_back(kBuffer);
        } else if (word == "--reset-each") {
            command.resetEach = true;
            m_options.push_back(kResetEach);
        } else if (word == "--loops") {
            m_options.push_back(kLoops);
            return count("--loops", 1, kMaxLoops, command.loops);
        } else if (word == "--ms") {
            m_options.push_back(kMs);
            return count("--ms", 1, kMaxMsPerLoop, command.ms);
        } else {
            Error("unknown option " + Quoted(word));
            return false;
        }
        return true;
    }

    bool TakeBytes(const VerbInfo &verb, const std::vector<std::string_view> &operands)
    {
        if (operands.size() > std::size_t(kByteListCapacity)) {
            Error(std::string(verb.name) + ": " + std::to_string(operands.size()) + " bytes, a byte list holds " +
                  std::to_string(kByteListCapacity));
            return false;
        }
        for (const std::string_view word : operands) {
            std::uint32_t value = 0;
            if (!ReadHexOperand(word, 0xFF, value)) {
                Error(std::string(verb.name) + ": " + Quoted(word) + " is not a hexadecimal byte (00 to FF)");
                return false;
            }
            m_result.command.bytes.push_back(static_cast<std::uint8_t>(value));
        }
        return true;
    }

    bool Count(const VerbInfo &verb, std::size_t wanted, const std::vector<std::string_view> &operands)
    {
        if (operands.size() == wanted)
            return true;
        Error(std::string(verb.name) + (operands.size() < wanted ? ": missing operand" : ": too many operands") +
              " (usage: " + verb.name + (*verb.synopsis ? " " : "") + verb.synopsis + ")");
        return false;
    }

    bool TakeOperands(const VerbInfo &verb, const std::vector<std::string_view> &operands)
    {
        Command &command = m_result.command;
        switch (verb.verb) {
        case Verb::List:
        case Verb::Reset:
        case Verb::Status:
        case Verb::Read: return Count(verb, 0, operands);
        case Verb::Ctrl:
            if (!Count(verb, 1, operands))
                return false;
            if (!ReadHexOperand(operands[0], kMaxCtrlValue, command.value)) {
                Error("ctrl: " + Quoted(operands[0]) + " is not a control value (hexadecimal, 00 to FF)");
                return false;
            }
            return true;
        case Verb::Write:
        case Verb::Run:
            if (!Count(verb, 1, operands))
                return false;
            command.path = operands[0];
            return true;
        case Verb::I2c:
        case Verb::Tdi:
        case Verb::Tms: return TakeBytes(verb, operands);
        case Verb::I2cRead:
            if (!Count(verb, 1, operands))
                return false;
            if (!ReadDecimal(operands[0], 0, kMaxI2cReadBytes, command.value)) {
                Error("i2c-read: " + Quoted(operands[0]) + " is not a byte count from 0 to " +
                      std::to_string(kMaxI2cReadBytes) + " (decimal)");
                return false;
            }
            return true;
        case Verb::ExpectStatus:
            if (!Count(verb, 1, operands))
                return false;
            if (!ReadHexOperand(operands[0], 0xFFFFFFFF, command.value)) {
                Error("expect status: " + Quoted(operands[0]) + " is not a hexadecimal word");
                return false;
            }
            return true;
        case Verb::ExpectRead: return TakeReadWords(operands);
        }
        return false;
    }

    bool TakeReadWords(std::vector<std::string_view> operands)
    {
        Command &command = m_result.command;
        if (!operands.empty() && operands.back() == "empty") {
            command.restEmpty = true;
            operands.pop_back();
        }
        if (operands.empty() && !command.restEmpty) {
            Error("expect read: no word to compare (usage: expect read WORD... [empty])");
            return false;
        }
        if (operands.size() > 32) {
            Error("expect read: " + std::to_string(operands.size()) + " words, a read gives 32");
            return false;
        }
        for (const std::string_view word : operands) {
            std::uint32_t value = 0;
            if (!ReadHexOperand(word, 0xFFFFFFFF, value)) {
                Error("expect read: " + Quoted(word) + " is not a hexadecimal word");
                return false;
            }
            command.words.push_back(value);
        }
        return true;
    }

    std::span<const std::string> m_args;
    CommandLine m_result;
    std::vector<unsigned> m_options;
};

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
        "Usage: mastertest-cli [-s BB:SS] [--json] COMMAND [ARGUMENT...]\n"
        "       mastertest-cli [COMMAND] --help | --version\n"
        "\n"
        "Runs the bench console's operations on master 1 of a PLX 9030 card, over the\n"
        "same device libraries and text rules, from a shell or a script.\n"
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
            "Options:\n"
            "  -s BB:SS   the card at bus BB, slot SS (hexadecimal; 00:0a.0 as lspci writes\n"
            "             it is taken too); default: the last card found, as the console selects\n"
            "  --json     one JSON object a command on standard output\n"
            "  --help     this text, or a command's (mastertest-cli COMMAND --help)\n"
            "  --version  the version\n"
            "\n"
            "Environment:\n"
            "  MASTERTEST_BENCH  the bench the device libraries drive (unset: one simulated\n"
            "                    card at 00:0a.0; see docs/bench.md)\n"
            "  MASTERTEST_TRACE  a file the device libraries append one line a call to\n"
            "\n"
            "Exit status: 0 done, every expectation held; 1 an expectation did not hold;\n"
            "2 bad usage or input; 3 no card to work on, or a device call failed;\n"
            "130 a write loop stopped by Ctrl+C.\n";
    return text;
}

std::string VersionText()
{
    return std::string("mastertest-cli ") + MASTERTEST_VERSION + "\n";
}

} // namespace cli
