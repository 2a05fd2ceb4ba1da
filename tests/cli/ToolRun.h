// ToolRun.h: mastertest-cli of the build run as a child process.
#pragma once

#include "tests/support/ChildProcess.h"

namespace testsupport {

inline ToolResult RunTool(const std::vector<std::string> &args, const std::vector<std::string> &env = {},
                          const std::string &input = {}, const std::string &dir = {}, int interruptAfterMs = 0)
{
    return RunProgram(MASTERTEST_CLI_PATH, {args, env, {}, input, dir, interruptAfterMs});
}

} // namespace testsupport
