// RegisterCommands.h: mastertest-cli's i2c-get, i2c-set and i2c-dump: chip
// registers read, written and dumped in i2cget, i2cset and i2cdump's
// syntax and output, run by the jobs of ops/.
#pragma once

#include <string_view>

#include "cli/CommandLine.h"
#include "ops/BusRun.h"

namespace cli {

// Each returns the command's exit status.
int I2cGet(const Command &command, const ops::BusMaster &master, std::string_view where);
int I2cSet(const Command &command, const ops::BusMaster &master, std::string_view where);
int I2cDump(const Command &command, const ops::BusMaster &master, std::string_view where);

} // namespace cli
