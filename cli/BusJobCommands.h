// BusJobCommands.h: mastertest-cli's bus job commands (i2c-scan,
// i2c-transfer, eeprom, jtag-scan): each takes its operands, runs the job
// of ops/ on the selected master and prints what it found; --vcd writes the
// job's waveform.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "cli/CommandLine.h"
#include "ops/BusRun.h"
#include "ops/Cards.h"
#include "rules/CellFrames.h"

namespace cli {

// A bus job's command on the master it is given: its operands in, the job
// run, its result printed. Returns the command's exit status.
using BusJob = int (*)(const Command &command, const ops::BusMaster &master, std::string_view where);
int I2cScan(const Command &command, const ops::BusMaster &master, std::string_view where);
int I2cTransfer(const Command &command, const ops::BusMaster &master, std::string_view where);
int Eeprom(const Command &command, const ops::BusMaster &master, std::string_view where);
int JtagScan(const Command &command, const ops::BusMaster &master, std::string_view where);

// Runs `job` on `master`'s I2C bus or JTAG port (`bus`): the clock set
// first (--clock), SIGINT and SIGTERM stopping it at a frame boundary, and
// --vcd written after it, a failed job's too. Returns the command's exit
// status.
int RunBusJob(const Command &command, const ops::MasterRef &master, frame::CellKind bus, BusJob job,
              std::string_view where);

// The clock of the master's I2C bus or JTAG port into `clockHz`, set
// first to --clock when given (a clock the master holds to its range is
// said on standard error). Returns the exit status.
int BusClock(const Command &command, const ops::MasterRef &master, frame::CellKind bus, std::string_view where,
             std::uint32_t &clockHz);

// --vcd of a command that sends frames: the waveform of `sent` and of
// what came back (`received`, empty when it stays in the receiver FIFO),
// on the time axis of `clockHz`.
int WriteVcd(const Command &command, std::span<const std::uint32_t> sent, std::span<const std::uint32_t> received,
             std::uint32_t clockHz, std::string_view where);

} // namespace cli
