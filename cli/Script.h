// Script.h: mastertest-cli run SCRIPT: one command a line in one session.
#pragma once

#include <string>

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

} // namespace cli
