// InfoOptionsTest.cpp: mastertest --help and --version print and end with
// exit status 0 before any window or display is touched; any other
// argument changes nothing (without a display the console still stops).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ChildProcess.h"

namespace {

testsupport::ToolResult RunConsole(const std::vector<std::string> &args)
{
    // No display at all: an answer that needed one would fail.
    return testsupport::RunProgram(MASTERTEST_CONSOLE_PATH,
                                   {args, {}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, {}, {}, 0});
}

TEST(InfoOptions, HelpNamesTheEnvironmentAndTheExitStatus)
{
    for (const char *option : {"--help", "-h"}) {
        const auto result = RunConsole({option});
        EXPECT_EQ(result.exit, 0) << option;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out.rfind("Usage: mastertest [--help | --version]\n", 0), 0u) << result.out;
        for (const char *text : {"MASTERTEST_BENCH", "MASTERTEST_TRACE", "MASTERTEST_TRACE_REGISTERS", "DISPLAY",
                                 "Exit status: 0", "3 no display", "\"plx-i2c.txt\""})
            EXPECT_NE(result.out.find(text), std::string::npos) << text;
    }
}

TEST(InfoOptions, VersionIsTheProjectVersion)
{
    const auto result = RunConsole({"--version"});
    EXPECT_EQ(result.exit, 0);
    EXPECT_EQ(result.out, "mastertest " MASTERTEST_VERSION "\n");
    // The first of the two wins, wherever it stands.
    EXPECT_EQ(RunConsole({"--frob", "--version", "--help"}).out, "mastertest " MASTERTEST_VERSION "\n");
}

TEST(InfoOptions, OtherArgumentsAreIgnoredAsBefore)
{
    const auto result = RunConsole({"--frob"});
    EXPECT_EQ(result.exit, 3);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("mastertest: no display found", 0), 0u) << result.err;
}

} // namespace
