// Script.h: mastertest-cli run SCRIPT: one command a line in one session.
#pragma once

#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "cli/Session.h"

namespace cli {

// Reads the whole script (a regular file, or standard input for "-")
// first, so that a line that is no command stops it before any line runs;
// then runs the lines in order and stops at the first that does not end
// with kExitDone, and ends with one summary line (expectations held and
// missed). `defaults` gives what the run command itself was given (-s, -m,
// --json) to lines that do not say otherwise.
int RunScript(const std::string &path, const Command &defaults, Session &session);

// The run command's row: RunScript on its SCRIPT, whose failures need no
// error object after them.
int RunScriptCommand(Session &session, const Command &command, const CardTarget *target, std::string_view where);

} // namespace cli
