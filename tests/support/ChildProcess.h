// ChildProcess.h: a program of the build (mastertest-cli, the console) run
// as a child process, as a shell runs it: its arguments, environment
// changes and standard input, and what it printed and how it ended.
#pragma once

#include <csignal>
#include <string>
#include <vector>

namespace testsupport {

struct ToolResult {
    int exit = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

struct ChildRun {
    std::vector<std::string> args;
    // Added to the test's own environment ("MASTERTEST_BENCH=sim:").
    std::vector<std::string> env;
    // Taken out of it ("DISPLAY").
    std::vector<std::string> unset;
    std::string input;
    std::string dir; // the current folder when empty
    // Above 0: the child gets a SIGINT (Ctrl+C) that many ms after it starts.
    int interruptAfterMs = 0;
    // The signal sent then.
    int interruptSignal = SIGINT;
};

ToolResult RunProgram(const std::string &program, const ChildRun &run);

// The lines of a text, without their line ends.
std::vector<std::string> LinesOf(const std::string &text);

} // namespace testsupport
