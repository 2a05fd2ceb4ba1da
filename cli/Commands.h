// Commands.h: mastertest-cli's command table: one row a command, with its
// name, the options and operands it takes, its help, what it needs of the
// cards, whether a script may hold it, and the function that runs it.
// The parse, the help, a script's run and the session's dispatch all read it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cli {

struct Command;
struct CardTarget;
class OperandWords;
class Session;

// Options a command takes beside the global ones (-s, --json, --wait,
// --help, --version).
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

// What a command needs of the cards before it runs.
enum class CardUse {
    Scanned,  // the cards found, none opened: an open enables decoding and clears bits (probe)
    Opened,   // the cards opened as the console opens them, none selected (list)
    PerLine,  // none opened by the command itself: each line of its script opens what it uses (run)
    Selected, // the card of -s (or the last found) and its master -m N
    WhenSent, // as Selected with --send or --buffer; without them the frame is built card-free
};

// How a script takes the command.
enum class ScriptUse {
    Line,        // a line like any other
    Expectation, // a line whose result is counted held or missed, and reported
    Refused,     // not in a script (a script does not run another)
};

// Runs the command on the session; `target` is the card it selected (null
// when its row selects none), `where` ("script:12: ") goes before its
// messages. Returns its exit status.
using RunCommand = int (*)(Session &session, const Command &command, const CardTarget *target,
                           std::string_view where);

struct CommandRow {
    const char *name;     // as typed: "i2c-read", "expect read"
    const char *synopsis; // after the name, in its usage line
    unsigned options;     // the Option bits it takes
    const char *summary;  // one line, for the command list of --help
    const char *details;  // its help, after its usage line
    // Reads the operands into the command; false with the refusal set.
    bool (*takeOperands)(OperandWords &words);
    CardUse cards;
    ScriptUse script;
    RunCommand run;
    // The refusal of the command as given when it would read standard
    // input, which holds the script (empty: it reads none). Null: it never does.
    std::string (*standardInputUse)(const Command &command) = nullptr;
};

// Every command, in the order --help lists them.
std::span<const CommandRow> CommandTable();
// The row of a command's name as typed ("expect read"), or null.
const CommandRow *FindCommand(std::string_view name);
// Whether the command takes -m: every command that works on one master.
bool TakesMaster(const CommandRow &row);

} // namespace cli
