// RealCardToolTest.cpp: mastertest-cli on a fixture tree of a real card:
// one process at a time (a second is refused and told the holder, --wait
// waits for it), and a card that goes away under a running write loop ends
// the loop with a message instead of a signal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/cli/ToolRun.h"
#include "tests/platform/plxapi/SysfsTree.h"

using testsupport::RunTool;
using testsupport::SysfsTree;
using testsupport::ToolResult;

namespace {

constexpr const char *kCard = "0000:01:03.0 10b5:9030 command=0002 bar0=0x80 bar2=0x2000\n";
constexpr const char *kFrame = "1C0001A0\n000000FF\n";

// A write loop of `loops` frames every `ms`, in a thread of its own.
std::thread LoopInBackground(const std::string &bench, int loops, int ms, ToolResult &result)
{
    return std::thread([=, &result] {
        result = RunTool({"-s", "01:03", "write", "-", "--loops", std::to_string(loops), "--ms", std::to_string(ms)},
                         {"MASTERTEST_BENCH=" + bench}, kFrame);
    });
}

TEST(RealCardTool, ASecondProcessIsRefusedWithTheHolderAndWaitWaitsForIt)
{
    SysfsTree tree(kCard);
    const std::string bench = "sysfs:" + tree.Root();
    ToolResult holder;
    std::thread loop = LoopInBackground(bench, 8, 100, holder); // about 0.8 s
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const ToolResult refused = RunTool({"-s", "01:03", "status"}, {"MASTERTEST_BENCH=" + bench});
    EXPECT_EQ(refused.exit, 3) << refused.err;
    EXPECT_NE(refused.err.find("mastertest-cli: card 01:03.0 is in use by PID "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(" (mastertest-cli)\n"), std::string::npos) << refused.err;

    const ToolResult waited = RunTool({"--wait", "20", "-s", "01:03", "status"}, {"MASTERTEST_BENCH=" + bench});
    loop.join();
    EXPECT_EQ(holder.exit, 0) << holder.err;
    EXPECT_EQ(waited.exit, 0) << waited.err;
    EXPECT_EQ(waited.out, "00\n");
}

TEST(RealCardTool, AResourceFileCutShortUnderALoopEndsItWithAMessageNotASignal)
{
    SysfsTree tree(kCard);
    ToolResult result;
    std::thread loop = LoopInBackground("sysfs:" + tree.Root(), 2000, 2, result);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    std::filesystem::resize_file(tree.File("0000:01:03.0", "resource2"), 0);
    loop.join();
    EXPECT_EQ(result.exit, 3) << result.err; // a failed device call, not 128 + SIGBUS
    EXPECT_NE(result.err.find("card@01:03: the card no longer answers (BAR2 faulted)"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("CARD_GONE"), std::string::npos) << result.err;
}

} // namespace
