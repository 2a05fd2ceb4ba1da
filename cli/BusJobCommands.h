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

namespace cli {

// Returns the command's exit status.
int RunBusJob(const Command &command, const ops::MasterRef &master, std::string_view where);

// --vcd of a command that sends frames: the waveform of `sent` and of
// what came back (`received`, empty when it stays in the receiver FIFO).
int WriteVcd(const Command &command, std::span<const std::uint32_t> sent, std::span<const std::uint32_t> received,
             std::string_view where);

} // namespace cli
