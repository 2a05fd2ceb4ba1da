// ChecklistOutput.h: how probe and selftest print their checklist: one
// line a step ("pass  driver    no kernel driver is bound to it"), the fix
// under a step that did not pass, and a closing count; with --json one
// object a step and one with the counts.
#pragma once

#include <string>

#include "cli/CommandLine.h"
#include "ops/Checklist.h"

namespace cli {

// Prints `list` for the card at `position`; kExitMismatch when a step
// failed, as an expectation that does not hold, else kExitDone.
int PrintChecklist(const Command &command, const std::string &position, const ops::Checklist &list);

} // namespace cli
