// BusJobCommands.h: mastertest-cli's bus job commands (i2c-scan,
// i2c-transfer, eeprom, jtag-scan): each takes its operands, runs the job
// of ops/ on the selected master and prints what it found; --vcd writes the
// job's waveform.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "cli/CommandLine.h"
#include "ops/Cards.h"
#include "rules/CellFrames.h"

namespace cli {

// Returns the command's exit status.
int RunBusJob(const Command &command, const ops::MasterRef &master, std::string_view where);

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
