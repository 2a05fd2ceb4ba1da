// RealCardToolTest.cpp: mastertest-cli on a fixture tree of a real card:
// one process at a time (a second is refused and told the holder, --wait
// waits for it), and a card that goes away under a running write loop ends
// the loop with a message instead of a signal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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

// The fixture's resource files are trapped and served by the register
// model (the .trapped runs), not read and written as plain files.
bool Trapped()
{
    const char *preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::string(preload).find("trap_preload") != std::string::npos;
}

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

// A bus job whose status read is refused (master 1's registers read all
// ones: the card is gone) prints the call's line, and with --json its
// object names the call and its status; a job the bus fails with every
// call answered OK (a fixture's registers run no frame) carries its line
// only. Served by the register model, the fixture is a card that works.
TEST(RealCardTool, ABusJobsRefusedCallIsNamedWithItsStatusInJson)
{
    if (Trapped())
        GTEST_SKIP() << "the register model runs the frames and keeps its own STATUS";
    SysfsTree tree(kCard);
    const std::string bench = "MASTERTEST_BENCH=sysfs:" + tree.Root();
    const ToolResult stalled = RunTool({"-s", "01:03", "--json", "i2c-scan"}, {bench});
    EXPECT_EQ(stalled.exit, 3) << stalled.err;
    EXPECT_EQ(stalled.out, R"j({"error":"i2c-scan: the bus stopped before the job's replies came back (0 of 136 words)","exit":3})j"
                           "\n");

    tree.SetWord("0000:01:03.0", "resource2", 0x200, 0xFFFFFFFF); // master 1's STATUS
    const std::string line = "i2c-scan: VizuvaduridStatusRead answered the card no longer answers: it went away (a "
                             "register read all ones, or its files say it left)";
    const ToolResult gone = RunTool({"-s", "01:03", "--json", "i2c-scan"}, {bench});
    EXPECT_EQ(gone.exit, 3) << gone.err;
    EXPECT_EQ(gone.out, R"j({"error":")j" + line +
                            R"j(","call":"VizuvaduridStatusRead","status":"0x20A (the card no longer answers: it went away (a register read all ones, or its files say it left))","statusValue":522,"exit":3})j"
                            "\n");
    EXPECT_EQ(gone.err, "mastertest-cli: " + line + "\n");
    const ToolResult plain = RunTool({"-s", "01:03", "i2c-scan"}, {bench});
    EXPECT_EQ(plain.exit, 3);
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(plain.err, gone.err);
}

// A real kernel keeps the mapping of a removed device and raises no fault:
// its sysfs files answer ENODEV, its folder goes. A loop whose card's
// folder goes ends within a few periods with one message, instead of
// running its remaining count of writes.
TEST(RealCardTool, ALoopWhoseDeviceFolderGoesEndsAtCardGoneWithOneMessage)
{
    SysfsTree tree(kCard);
    ToolResult result;
    std::thread loop = LoopInBackground("sysfs:" + tree.Root(), 100000, 1, result); // 100 s if it ran on
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::filesystem::path folder = tree.File("0000:01:03.0", "").parent_path();
    const std::filesystem::path removed = folder.parent_path().parent_path() / "removed-device";
    std::filesystem::rename(folder, removed);
    loop.join();
    std::filesystem::rename(removed, folder);
    EXPECT_EQ(result.exit, 3) << result.err;
    EXPECT_NE(result.out.find("Ended after "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(" loop(s): the card is gone\n"), std::string::npos) << result.out;
    const std::string told = "card@01:03: the card no longer answers (" + folder.string() + " is gone)";
    const std::size_t first = result.err.find(told);
    EXPECT_NE(first, std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(told, first + 1), std::string::npos) << "said once: " << result.err;
    EXPECT_NE(result.err.find("1 device call(s) of the run failed, the first VizuvaduridEmitterFIFOWrite: 0x20A"),
              std::string::npos)
        << result.err;
}

// A fixture's BARs are plain files: the words a master is given do not come
// back, which selftest says. Through the trapped mapping (the suite's
// "trapped" variant) the register model answers them and every step passes.
TEST(RealCardTool, SelftestOnAFixtureCardSaysWhetherTheWordsComeBack)
{
    SysfsTree tree(kCard);
    const ToolResult result = RunTool({"-s", "01:03", "selftest"}, {"MASTERTEST_BENCH=sysfs:" + tree.Root()});
    if (Trapped()) {
        EXPECT_EQ(result.exit, 0) << result.out << result.err;
        EXPECT_NE(result.out.find("selftest 01:03.0: 6 passed, 0 warned, 0 failed\n"), std::string::npos) << result.out;
    } else {
        EXPECT_EQ(result.exit, 1) << result.out << result.err;
        EXPECT_NE(result.out.find("fail  m1 loopback read back "), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("pass  reset "), std::string::npos) << result.out;
    }
}

// The console's scan looks at function 0 of domain 0000 on buses 0-3: list
// shows the other cards with a note, and opens none of them.
TEST(RealCardTool, ListShowsTheCardsOutsideTheScanWithANote)
{
    SysfsTree tree("0000:01:03.0 10b5:9030 command=0002 bar0=0x80 bar2=0x2000\n"
                   "0000:01:03.1 10b5:9030\n"
                   "0000:04:00.0 10b5:9030\n"
                   "0001:00:02.0 10b5:9030\n"
                   "0000:05:00.0 8086:1234\n");
    const ToolResult result = RunTool({"list"}, {"MASTERTEST_BENCH=sysfs:" + tree.Root()});
    EXPECT_EQ(result.exit, 0) << result.err;
    const char *const note = " (the console scans function 0 of domain 0000 on buses 00-03)\n";
    EXPECT_EQ(result.out, std::string("01:03.0 10b5:9030 opened (selected)\n") +
                              "0000:01:03.1 10b5:9030 not scanned: function 1" + note +
                              "0000:04:00.0 10b5:9030 not scanned: bus 04, above 03" + note +
                              "0001:00:02.0 10b5:9030 not scanned: domain 0001" + note);
    const ToolResult json = RunTool({"--json", "list"}, {"MASTERTEST_BENCH=sysfs:" + tree.Root()});
    EXPECT_NE(json.out.find("{\"position\":\"0000:04:00.0\",\"vendor\":\"10b5\",\"device\":\"9030\",\"opened\":false,"
                            "\"notScanned\":\"not scanned: bus 04, above 03"),
              std::string::npos)
        << json.out;
}

} // namespace
