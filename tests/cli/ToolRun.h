// ToolRun.h: mastertest-cli run as a child process, as a shell runs it:
// its arguments, environment additions and standard input, and what it
// printed and how it ended.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ToolResult {
    int exit = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// `env` entries ("MASTERTEST_BENCH=sim:") are added to the test's own
// environment; the child runs in `dir` (the current folder when empty).
// With `interruptAfterMs` above 0 the child gets a SIGINT (Ctrl+C) that many
// milliseconds after it starts.
ToolResult RunTool(const std::vector<std::string> &args, const std::vector<std::string> &env = {},
                   const std::string &input = {}, const std::string &dir = {}, int interruptAfterMs = 0);

// The lines of a text, without their line ends.
std::vector<std::string> LinesOf(const std::string &text);

} // namespace testsupport
