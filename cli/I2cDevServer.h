// I2cDevServer.h: mastertest-cli i2c-dev: one master's I2C bus (or each of
// the four) as /dev/i2c-N through CUSE, until SIGINT or SIGTERM.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "ops/Cards.h"

namespace cli {

struct ServedMaster {
    std::uint32_t number = 1; // a master of the card's profile
    ops::MasterRef master;
};

// Serves `masters` of the card at `card` ("00:0a.0") as the command's
// --bus says. Returns the exit status: done after a signal, kExitUsage for
// a bus number taken, kExitDevice when CUSE is not there or refuses.
int ServeI2cDev(const Command &command, std::span<const ServedMaster> masters, const std::string &card,
                std::string_view where);

} // namespace cli
