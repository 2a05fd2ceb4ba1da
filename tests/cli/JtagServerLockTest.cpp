// JtagServerLockTest.cpp: jtag-server on a fixture tree of a real card
// holds the card's lock while it serves (another process is refused and
// told the holder), and Ctrl+C ends it cleanly, giving the card back.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/cli/ToolRun.h"
#include "tests/platform/plxapi/SysfsTree.h"

using testsupport::RunTool;
using testsupport::SysfsTree;
using testsupport::ToolResult;

namespace {

constexpr const char *kCard = "0000:01:03.0 10b5:9030 command=0002 bar0=0x80 bar2=0x2000\n";

TEST(JtagServerLock, TheServerHoldsTheCardUntilCtrlC)
{
    SysfsTree tree(kCard);
    const std::string bench = "MASTERTEST_BENCH=sysfs:" + tree.Root();
    ToolResult server;
    std::thread serving([&] { server = RunTool({"-s", "01:03", "jtag-server", "--port", "0"}, {bench}, {}, {}, 1500); });
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const ToolResult refused = RunTool({"-s", "01:03", "status"}, {bench});
    serving.join();

    EXPECT_EQ(refused.exit, 3) << refused.err;
    EXPECT_NE(refused.err.find("mastertest-cli: card 01:03.0 is in use by PID "), std::string::npos) << refused.err;
    EXPECT_EQ(server.exit, 0) << server.err;
    EXPECT_EQ(server.out.rfind("listening on 127.0.0.1:", 0), 0u) << server.out;
    EXPECT_NE(server.err.find("jtag-server: master 1 of card 01:03.0"), std::string::npos) << server.err;
    EXPECT_NE(server.err.find("jtag-server: stopped\n"), std::string::npos) << server.err;
    const ToolResult after = RunTool({"-s", "01:03", "status"}, {bench});
    EXPECT_EQ(after.exit, 0) << after.err;
}

} // namespace
