// RealCardToolTest.cpp: mastertest-cli on a fixture tree of a real card:
// one process at a time (a second is refused and told the holder, --wait
// waits for it), a command on one of two cards that leaves the other
// unopened, unlocked and unwritten, and a card that goes away under a
// running write loop ends the loop with a message instead of a signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/Dalvo.h"
#include "tests/cli/ToolRun.h"
#include "tests/platform/plxapi/SysfsTree.h"

using testsupport::RunTool;
using testsupport::SysfsTree;
using testsupport::ToolResult;

namespace {

constexpr const char *kCard = "0000:01:03.0 10b5:9030 command=0002 bar0=0x80 bar2=0x2000\n";
constexpr const char *kFrame = "1C0001A0\n000000FF\n";

// Whether the tool's mappings of the resource files are trapped and served
// by the register model (the suite's "trapped" variant): the files' words
// are then not the card's registers.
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

// Two cards: A, the first found, and B, the last (the one selected
// without -s). Each is another engineer's on a shared bench.
constexpr const char *kCardA = "0000:00:0a.0";
constexpr const char *kCardB = "0000:01:03.0";
constexpr const char *kTwoCards = "0000:00:0a.0 10b5:9030 command=0002 bar0=0x80 bar2=0x2000\n"
                                  "0000:01:03.0 10b5:9030 command=0002 bar0=0x80 bar2=0x2000\n";
constexpr std::uint64_t kMaster1Control = 0x204; // master 1's CONTROL in BAR2
constexpr std::uint64_t kMaster2Control = 0x800 + 0x204;

std::string FileText(const std::filesystem::path &path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Card A's lock, as another process that opened it holds it.
class CardLockHolder {
public:
    explicit CardLockHolder(const std::filesystem::path &config) : m_fd(::open(config.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~CardLockHolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CardLockHolder(const CardLockHolder &) = delete;
    CardLockHolder &operator=(const CardLockHolder &) = delete;
    // Takes the lock without waiting; false when someone else holds it.
    bool Take() const { return m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0; }

private:
    int m_fd;
};

// Commands that work on card B alone: given -s, taken as the last found,
// and in a script (given to run, or on the line).
struct OneCardCase {
    const char *name;
    std::vector<std::string> args;
    std::string input;
};

const OneCardCase kOneCardCases[] = {
    {"status", {"-s", "01:03", "status"}, ""},
    {"statusOfTheLastFound", {"status"}, ""},
    {"ctrl", {"-s", "01:03", "ctrl", "00"}, ""},
    {"i2cSent", {"-s", "01:03", "-m", "2", "i2c", "A0", "--send"}, ""},
    {"reset", {"-s", "01:03", "reset"}, ""},
    {"waitingForItsCardAlone", {"--wait", "20", "-s", "01:03", "status"}, ""},
    {"runGivenTheCard", {"-s", "01:03", "run", "-"}, "status\nctrl 00\nread\n"},
    {"runLinesNamingTheCard", {"run", "-"}, "-s 01:03 status\n-s 01:03 -m 2 read\ni2c A0 00\n"},
};

void PrintTo(const OneCardCase &c, std::ostream *os) { *os << c.name; }

class OneOfTwoCards : public testing::TestWithParam<OneCardCase> {
protected:
    ToolResult Run(const std::vector<std::string> &extraEnv = {}) const
    {
        std::vector<std::string> env{"MASTERTEST_BENCH=sysfs:" + tree_.Root()};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        return RunTool(GetParam().args, env, GetParam().input);
    }

    SysfsTree tree_{kTwoCards};
};

// Another process holds card A: the command on B runs and never tries A's
// open, so it is neither refused nor told about A.
TEST_P(OneOfTwoCards, ACardAnotherProcessHoldsIsNeitherOpenedNorToldOf)
{
    const CardLockHolder holder(tree_.File(kCardA, "config"));
    ASSERT_TRUE(holder.Take());
    const std::string trace = tree_.Root() + "/calls.trace";
    const ToolResult result = Run({"MASTERTEST_TRACE=" + trace});

    EXPECT_EQ(result.exit, 0) << result.out << result.err;
    EXPECT_EQ(result.err.find("in use"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("00:0a"), std::string::npos) << result.err;
    const std::string calls = FileText(trace);
    EXPECT_NE(calls.find("PlxPciDeviceOpen({0x9030, 0x10B5, 0x1, 0x3, \"\"}, card@01:03)"), std::string::npos)
        << calls;
    EXPECT_EQ(calls.find("card@00:0A"), std::string::npos) << "no call on card A:\n" << calls;
}

// A HOLD left set on card A's masters (its engineer's process was killed
// inside a frame write) is A's open's to clear and tell: a command on B
// leaves every register and file of A as it was.
TEST_P(OneOfTwoCards, TheOtherCardsRegistersAndFilesStayAsTheyWere)
{
    if (Trapped())
        GTEST_SKIP() << "the register model serves the BARs: the files' words are not the cards' registers";
    tree_.SetWord(kCardA, "resource2", kMaster1Control, DALVO_CTRL_HOLD);
    tree_.SetWord(kCardA, "resource2", kMaster2Control, DALVO_CTRL_HOLD | DALVO_CTRL_LOOPBACK);
    tree_.SetWord(kCardB, "resource2", kMaster1Control, DALVO_CTRL_HOLD);
    std::map<std::string, std::map<std::uint64_t, std::uint32_t>> before;
    for (const char *file : {"config", "resource0", "resource2"})
        before[file] = tree_.NonZeroWords(kCardA, file);
    const ToolResult result = Run();

    EXPECT_EQ(result.exit, 0) << result.out << result.err;
    EXPECT_EQ(tree_.Word(kCardA, "resource2", kMaster1Control), std::uint32_t(DALVO_CTRL_HOLD));
    for (const char *file : {"config", "resource0", "resource2"})
        EXPECT_EQ(tree_.NonZeroWords(kCardA, file), before[file]) << file;
    EXPECT_EQ(result.err.find("card@00:0A"), std::string::npos) << result.err;
    // B's own open mends B's HOLD and says so.
    EXPECT_EQ(tree_.Word(kCardB, "resource2", kMaster1Control), 0u);
    EXPECT_NE(result.err.find("card@01:03/m1: CONTROL.HOLD was found set"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Commands, OneOfTwoCards, testing::ValuesIn(kOneCardCases),
                         [](const testing::TestParamInfo<OneCardCase> &info) { return std::string(info.param.name); });

// While a long command runs on B, A's engineer opens A: the lock is free,
// as nothing of this process ever took it.
TEST(RealCardTool, ALoopOnOneCardLeavesTheOtherFreeToOpen)
{
    SysfsTree tree(kTwoCards);
    const std::string trace = tree.Root() + "/calls.trace";
    ToolResult loop;
    std::thread running([&] {
        loop = RunTool({"-s", "01:03", "write", "-", "--loops", "20", "--ms", "50"},
                       {"MASTERTEST_BENCH=sysfs:" + tree.Root(), "MASTERTEST_TRACE=" + trace}, kFrame);
    });
    // The frames the loop has written so far.
    const auto writes = [&] {
        const std::string calls = FileText(trace);
        std::size_t count = 0;
        for (std::size_t at = calls.find("VizuvaduridEmitterFIFOWrite"); at != std::string::npos;
             at = calls.find("VizuvaduridEmitterFIFOWrite", at + 1))
            ++count;
        return count;
    };
    // Until the loop's first frame is written (its cards opened by then).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (writes() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const CardLockHolder other(tree.File(kCardA, "config"));
    const bool taken = other.Take();
    const std::size_t writtenByThen = writes();
    running.join();

    EXPECT_GE(writtenByThen, 1u) << "the loop had started";
    EXPECT_LT(writtenByThen, 20u) << "the loop still ran";
    EXPECT_TRUE(taken) << "card A was held by the loop on card B";
    EXPECT_EQ(loop.exit, 0) << loop.err;
    EXPECT_NE(loop.out.find("Cycle completed"), std::string::npos) << loop.out;
}

// list opens the cards as the console does at start-up: both, each said
// opened, A's HOLD cleared and told.
TEST(RealCardTool, ListOpensAndReportsBothCards)
{
    SysfsTree tree(kTwoCards);
    tree.SetWord(kCardA, "resource2", kMaster1Control, DALVO_CTRL_HOLD);
    const ToolResult result = RunTool({"list"}, {"MASTERTEST_BENCH=sysfs:" + tree.Root()});
    EXPECT_EQ(result.exit, 0) << result.err;
    EXPECT_EQ(result.out, "00:0a.0 10b5:9030 opened\n01:03.0 10b5:9030 opened (selected)\n");
    if (!Trapped()) {
        EXPECT_EQ(tree.Word(kCardA, "resource2", kMaster1Control), 0u);
        EXPECT_NE(result.err.find("card@00:0A/m1: CONTROL.HOLD was found set"), std::string::npos) << result.err;
    }
}

// A script opens each card at the first line that works on it: a line on
// A after lines on B opens A then.
TEST(RealCardTool, AScriptOpensACardAtTheFirstLineOnIt)
{
    SysfsTree tree(kTwoCards);
    tree.SetWord(kCardA, "resource2", kMaster1Control, DALVO_CTRL_HOLD);
    const ToolResult result =
        RunTool({"run", "-"}, {"MASTERTEST_BENCH=sysfs:" + tree.Root()}, "-s 01:03 status\n-s 00:0a status\n");
    EXPECT_EQ(result.exit, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "00\n00\n0 expectations held, 0 missed\n");
    if (!Trapped()) {
        EXPECT_EQ(tree.Word(kCardA, "resource2", kMaster1Control), 0u);
    }
}

} // namespace
