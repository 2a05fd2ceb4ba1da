// CommandLine.h: mastertest-cli's commands as words: the parse of one
// command (from the shell's arguments or a script line) by the command
// table's rows, and the help texts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "rules/CardPosition.h"

namespace cli {

// The console's bounds on what it takes: the loop counter and the I2C read
// count whose frame fits the frame buffer (ms/loop: kMaxMsPerLoop; a byte
// list: kByteListCapacity).
constexpr std::uint32_t kMaxLoops = 1000000;
constexpr std::uint32_t kDefaultMsPerLoop = 100;
constexpr std::uint32_t kMaxI2cReadBytes = 111;
constexpr std::uint32_t kMaxCtrlValue = 0xFF;
// --clock: the slowest and the fastest clock any bus of a master takes
// (TCK's; the master holds I2C lower).
constexpr std::uint32_t kMinClockHz = 1000;
constexpr std::uint32_t kMaxClockHz = 50000000;
// --wait: an hour at most.
constexpr std::uint32_t kMaxWaitSeconds = 3600;
// jtag-server --idle: a day at most.
constexpr std::uint32_t kMaxIdleSeconds = 86400;

struct Command {
    const CommandRow *row = nullptr; // the command's row of the table, set by the parse
    std::optional<CardPosition> card; // -s
    std::uint32_t master = 1;         // -m
    bool json = false;                // --json
    bool decode = false;              // -d
    bool send = false;                // --send
    bool buffer = false;              // --buffer: the "Wr/ ... Buf" buttons
    bool resetEach = false;           // --reset-each
    std::uint32_t loops = 1;          // --loops
    std::uint32_t ms = kDefaultMsPerLoop; // --ms
    std::vector<std::uint8_t> bytes;  // i2c, tdi, tms
    std::vector<std::uint32_t> words; // expect read
    bool restEmpty = false;           // expect read ... empty
    std::uint32_t value = 0;          // ctrl, i2c-read, expect status
    std::string path;                 // write (- for standard input), run
    std::uint32_t waitSeconds = 0;    // --wait: how long a card another process holds is waited for (- too)
    int scriptLine = 0;               // the script line it came from, 0 on the command line
    std::vector<std::string> operands; // i2c-transfer's messages; eeprom's action and FILE
    std::string vcd;                  // --vcd: the waveform of what went out and came back
    std::optional<std::uint32_t> clockHz; // --clock: the bus clock to set first (0: the reset rate)
    std::string junit;                // run --junit: the JUnit report
    std::string eepromType = "24c02"; // eeprom --type
    std::uint32_t eepromAddress = 0x50; // eeprom --addr (7 bits)
    std::uint32_t port = 3335;        // jtag-server --port (0: any free port)
    std::string unixPath;             // jtag-server --unix
    std::string listen;               // jtag-server --listen (empty: 127.0.0.1)
    bool xvc = false;                 // jtag-server --xvc: Xilinx Virtual Cable (default port 2542)
    std::uint32_t idleSeconds = 0;    // jtag-server --idle: a client silent that long is ended (0: never)
    // i2c-tools' habits: -y (no confirmation: ours asks none) and -f (no
    // kernel driver to bypass) accepted and ignored; -a all addresses.
    bool allAddresses = false;        // -a: 0x00-0x7F
    char scanProbe = 0;               // i2c-scan -q 'q' quick write, -r 'r' receive byte, 0 i2cdetect's choice
    std::uint32_t scanFirst = 0x08;   // i2c-scan FIRST LAST
    std::uint32_t scanLast = 0x77;
    bool verbose = false;             // i2c-transfer -v: each message printed as sent
    std::uint32_t eepromOffset = 0;   // eeprom --offset
    std::optional<std::uint32_t> eepromSize; // eeprom --size
    // i2c-get, i2c-set, i2c-dump: the chip, its register, the mode letter
    // (i2cget's b, w, c, i ...), the values to write, the dump's range.
    std::uint32_t chip = 0;
    std::optional<std::uint32_t> registerAddress;
    char registerMode = 0;
    std::uint32_t blockLength = 32;   // i2c-get ... i LENGTH
    std::vector<std::uint32_t> values;
    std::uint32_t rangeFirst = 0x00;  // i2c-dump -r FIRST-LAST
    std::uint32_t rangeLast = 0xFF;
    bool keepGoing = false;           // run --keep-going
    bool readBack = false;            // i2c-set -r: read the value back and compare
    bool allMasters = false;          // i2c-dev --all
    std::optional<std::uint32_t> i2cBus; // i2c-dev --bus: the first /dev/i2c-N number
};

struct CommandLine {
    enum class Action { Execute, Help, Version, Error } action = Action::Error;
    Command command;
    const CommandRow *helpCommand = nullptr; // COMMAND --help
    std::string error;            // one line, for Action::Error
    bool masterGiven = false;     // -m was given (a script line keeps its own)
};

// `args` are the words after the program name (or of a script line), read
// as getopt_long reads them: options anywhere, --opt=value or --opt value,
// -s00:0a, -- ending the options. A word such as -1 is an operand (the
// console's fields take a sign), not an option.
CommandLine ParseCommandLine(std::span<const std::string> args);

// The usage of one command, or of the tool with its commands, options,
// environment and exit status.
// `row` null: the tool's.
std::string HelpText(const CommandRow *row);
std::string VersionText();

} // namespace cli
