// JtagServer.h: mastertest-cli jtag-server: OpenOCD's remote_bitbang over a
// TCP port on loopback (or an address given) or a private Unix socket, for
// one master's JTAG port, one client at a time, until SIGINT or SIGTERM.
#pragma once

#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "ops/Cards.h"

namespace cli {

// Serves `master` (of the card at `card`, "00:0a.0") as the command's
// --port, --unix and --listen say. Returns the exit status: done after a
// signal, kExitUsage when it cannot listen as asked.
int ServeJtag(const Command &command, const ops::MasterRef &master, const std::string &card, std::string_view where);

} // namespace cli
