// ProbeToolTest.cpp: mastertest-cli probe on fixture trees of a real card: a
// good card passes every step, and each bad one names the step that fails;
// probe and selftest on the simulated bench pass every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/cli/ToolRun.h"
#include "tests/platform/plxapi/SysfsTree.h"

using testsupport::LinesOf;
using testsupport::RunTool;
using testsupport::SysfsTree;
using testsupport::ToolResult;

namespace {

// The verdict of each step, as the tool printed it ("fail  driver ...").
std::vector<std::string> VerdictsOf(const std::string &out, const std::string &verdict)
{
    std::vector<std::string> steps;
    // The step is the word after the verdict and two spaces. In "fail  driver ..." it starts at 6
    // and the next space is at 12, so 12 - 4 - 2 = 6 characters give "driver". If nothing follows
    // the step, the count becomes huge and substr stops at the line's end. Steps stay in printed
    // order, duplicates included.
    for (const std::string &line : LinesOf(out))
        if (line.starts_with(verdict + "  "))
            steps.push_back(line.substr(verdict.size() + 2, line.find(' ', verdict.size() + 2) - verdict.size() - 2));
    return steps;
}

namespace fs = std::filesystem;

// The tool and the libraries it loads from the build tree (and the trap
// library LD_PRELOAD names, in the trapped run), copied to a folder every
// user can reach, at the same places relative to each other, so that their
// $ORIGIN run paths still hold: a checkout that other users cannot enter
// (a clone in /root) holds the build tree too.
class ReachableCopy {
public:
    ReachableCopy()
    {
        std::string pattern = (fs::temp_directory_path() / "mastertest-reachable-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        m_root = pattern;
        fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        m_tool = Copy(MASTERTEST_CLI_PATH);
        std::string libraries = MASTERTEST_CLI_LIBRARIES;
        for (std::size_t at = 0; at <= libraries.size();) {
            const std::size_t end = std::min(libraries.find(':', at), libraries.size());
            Copy(libraries.substr(at, end - at));
            at = end + 1;
        }
        if (const char *preload = std::getenv("LD_PRELOAD"); preload != nullptr && *preload != '\0')
            m_preload = Copy(preload);
    }
    ~ReachableCopy()
    {
        std::error_code ignored;
        if (!m_root.empty())
            fs::remove_all(m_root, ignored);
    }
    ReachableCopy(const ReachableCopy &) = delete;
    ReachableCopy &operator=(const ReachableCopy &) = delete;

    const std::string &Tool() const { return m_tool; }
    // "LD_PRELOAD=COPY" for the trapped run, or nothing.
    std::vector<std::string> Environment() const
    {
        return m_preload.empty() ? std::vector<std::string>{} : std::vector<std::string>{"LD_PRELOAD=" + m_preload};
    }

private:
    // A file of the build tree, to the same place under the copy's root
    // (made readable and its folders reachable by every user).
    std::string Copy(const std::string &file)
    {
        const fs::path relative = fs::relative(fs::path(file), MASTERTEST_BUILD_DIR);
        const fs::path to = m_root / relative;
        fs::create_directories(to.parent_path());
        for (fs::path folder = to.parent_path(); folder != m_root && folder.has_relative_path(); folder = folder.parent_path())
            fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        fs::copy_file(file, to, fs::copy_options::overwrite_existing);
        fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
        return to.string();
    }

    fs::path m_root;
    std::string m_tool;
    std::string m_preload;
};

// The tool as an operator's own account runs it: without root, in no group,
// from a copy that account can reach wherever the build tree lies.
ToolResult RunUnprivileged(const std::vector<std::string> &args, const std::string &bench)
{
    const ReachableCopy copy;
    if (copy.Tool().empty())
        return {};
    std::vector<std::string> command = {"--reuid=65534", "--regid=65534", "--clear-groups", copy.Tool()};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<std::string> env = copy.Environment();
    env.push_back("MASTERTEST_BENCH=" + bench);
    return testsupport::RunProgram("/usr/bin/setpriv", {command, env, {}, {}, {}});
}

// Has no line end, so each test adds one, and a case can put a lockdown line in front.
constexpr const char *kGoodCard = "0000:01:03.0 10b5:9030 command=0002 bar0=0x80 bar2=0x2000";

TEST(ProbeTool, AGoodCardPassesEveryStep)
{
    SysfsTree tree(std::string("lockdown none\n") + kGoodCard + "\n");
    const ToolResult result = RunTool({"-s", "01:03", "probe"}, {"MASTERTEST_BENCH=sysfs:" + tree.Root()});
    EXPECT_EQ(result.exit, 0) << result.out << result.err;
    const std::vector<std::string> expected = {"address", "driver", "lockdown", "resource", "rights", "command",
                                               "power", "lock", "BAR0", "BAR2", "LAS0RR", "LAS0BA", "LAS0BRD",
                                               "INTCSR", "CNTRL", "m1", "m2", "m3", "m4"};
    EXPECT_EQ(VerdictsOf(result.out, "pass"), expected) << result.out;
    EXPECT_NE(result.out.find("probe 01:03.0: 19 passed, 0 warned, 0 failed\n"), std::string::npos) << result.out;
}

TEST(ProbeTool, EachBadCardNamesItsFailingStep)
{
    const struct {
        const char *what;
        std::string tree;
        std::vector<std::string> failing;
        bool unprivileged = false;
    } cases[] = {
        {"a driver bound", "lockdown none\n0000:01:03.0 10b5:9030 command=0002 bar0=0x80 bar2=0x2000 driver=plx_pci",
         {"driver"}},
        {"BARs unassigned, Mem-", "lockdown none\n0000:01:03.0 10b5:9030 command=0000 bar0=0x80 bar2=0x2000@0",
         {"resource", "command"}},
        {"16-bit LAS0BRD", "lockdown none\n0000:01:03.0 10b5:9030 command=0002 bar0=0x80 bar2=0x2000 las0brd=00400000",
         {"LAS0BRD"}},
        {"lockdown", std::string("lockdown confidentiality\n") + kGoodCard, {"lockdown"}},
        {"rights missing", std::string("lockdown none\n") + kGoodCard, {"rights"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unprivileged && ::geteuid() != 0) {
            ADD_FAILURE() << "this case gives up root, which the test needs";
            continue;
        }
        SysfsTree tree(c.tree + "\n");
        const std::string bench = "sysfs:" + tree.Root();
        const ToolResult result = c.unprivileged ? RunUnprivileged({"-s", "01:03", "probe"}, bench)
                                                 : RunTool({"-s", "01:03", "probe"}, {"MASTERTEST_BENCH=" + bench});
        EXPECT_EQ(result.exit, 1) << result.out << result.err;
        EXPECT_EQ(VerdictsOf(result.out, "fail"), c.failing) << result.out;
        EXPECT_NE(result.out.find("fix: "), std::string::npos) << result.out;
    }
}

TEST(ProbeTool, JsonGivesOneObjectAStepAndTheCounts)
{
    SysfsTree tree("lockdown confidentiality\n0000:01:03.0 10b5:9030 command=0002 bar0=0x80 bar2=0x2000\n");
    const ToolResult result =
        RunTool({"--json", "probe", "-s", "01:03"}, {"MASTERTEST_BENCH=sysfs:" + tree.Root()});
    EXPECT_EQ(result.exit, 1);
    const std::vector<std::string> lines = LinesOf(result.out);
    ASSERT_EQ(lines.size(), 21u) << result.out; // 19 steps, the counts, the error object
    EXPECT_EQ(lines[2].rfind("{\"command\":\"probe\",\"card\":\"01:03.0\",\"step\":\"lockdown\",\"verdict\":\"fail\","
                             "\"found\":\"confidentiality: ",
                             0),
              0u)
        << lines[2];
    EXPECT_NE(lines[2].find("\"fix\":\"lockdown cannot be lifted"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[19], "{\"command\":\"probe\",\"card\":\"01:03.0\",\"passed\":18,\"warned\":0,\"failed\":1}");
    EXPECT_EQ(lines[20], "{\"error\":\"an expectation did not hold\",\"exit\":1}");
}

// probe writes nothing: on a card an open would change (decoding off, a
// software reset and the PCI interrupt enable left set, a HOLD left in a
// master's CONTROL) every file stays byte for byte as it was, and the
// steps say what an open would change.
TEST(ProbeTool, ProbeWritesNothingAndSaysWhatAnOpenWouldChange)
{
    const struct {
        const char *what;
        const char *card;
        std::vector<std::string> warned;
        std::vector<std::string> says; // in the steps' lines
    } cases[] = {
        {"Mem-", "0000:01:03.0 10b5:9030 command=0000 bar0=0x80 bar2=0x2000", {"command", "registers"},
         {"memory decoding off (Mem-); the open turns it on"}},
        {"bits left set", "0000:01:03.0 10b5:9030 command=0002 bar0=0x80 bar2=0x2000", {"INTCSR", "CNTRL", "m2"},
         {"an open clears the PCI interrupt enable", "a reset was cut short; an open clears it",
          "HOLD was left set (a process ended inside a held write)"}},
        {"no driver kept off, runtime PM on auto", "0000:01:03.0 10b5:9030 command=0002 bar0=0x80 bar2=0x2000",
         {"driver", "power"}, {"driver_override is not set", "power/control auto, power/runtime_status suspended"}},
    };
    // Through the trapped mapping (the suite's "trapped" variant) the
    // register model answers the registers, not the files: it has no HOLD
    // left set.
    const char *preload = std::getenv("LD_PRELOAD");
    const bool trapped = preload != nullptr && std::string(preload).find("trap_preload") != std::string::npos;
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        if (trapped && std::string(c.what) == "bits left set") {
            c.warned.pop_back();
            c.says.pop_back();
        }
        SysfsTree tree(std::string("lockdown none\n") + c.card + "\n");
        const std::string device = "0000:01:03.0";
        if (std::string(c.what) == "bits left set") {
            tree.SetWord(device, "resource0", 0x4C, 0x00000043);
            tree.SetWord(device, "resource0", 0x50, 0x4A5A5A5A);
            tree.SetWord(device, "resource2", 0x0800 + 0x204, 0x2);
        }
        if (std::string(c.what) == "no driver kept off, runtime PM on auto") {
            std::ofstream(tree.File(device, "driver_override")) << "(null)\n";
            std::filesystem::create_directory(tree.File(device, "power"));
            std::ofstream(tree.File(device, "power/control")) << "auto\n";
            std::ofstream(tree.File(device, "power/runtime_status")) << "suspended\n";
        }
        const auto content = [&] {
            std::string all;
            for (const char *file : {"config", "resource0", "resource2"}) {
                std::ifstream in(tree.File(device, file), std::ios::binary);
                all += std::string(std::istreambuf_iterator<char>(in), {}) + "|";
            }
            return all;
        };
        const std::string before = content();
        const ToolResult result = RunTool({"-s", "01:03", "probe"}, {"MASTERTEST_BENCH=sysfs:" + tree.Root()});
        EXPECT_EQ(result.exit, 0) << result.out << result.err;
        EXPECT_EQ(content(), before) << "probe wrote the card's files";
        EXPECT_EQ(VerdictsOf(result.out, "warn"), c.warned) << result.out;
        EXPECT_EQ(result.err, "") << "nothing opened, nothing told";
        for (const std::string &text : c.says)
            EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
    }
}

// A call on a card whose registers were refused at open answers that
// refusal, not a backend that lacks the call.
TEST(ProbeTool, ACallOnACardRefusedAtOpenAnswersTheRefusal)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "this case gives up root, which the test needs";
    SysfsTree tree(std::string("lockdown none\n") + kGoodCard + "\n");
    const ToolResult result = RunUnprivileged({"-s", "01:03", "status"}, "sysfs:" + tree.Root());
    EXPECT_EQ(result.exit, 3) << result.err;
    EXPECT_NE(result.err.find("resource0: Permission denied"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("0x20E (the system refused to map the card's registers"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("UNSUPPORTED"), std::string::npos) << result.err;
}

TEST(ProbeTool, NothingAtThePositionFailsTheAddressStepAlone)
{
    SysfsTree tree(std::string("lockdown none\n") + kGoodCard + "\n");
    // The tree has a card at 01:03 but none at 05:00, so the later steps have nothing to work on
    // and must not be printed, neither as passed nor as failed.
    const ToolResult result = RunTool({"-s", "05:00", "probe"}, {"MASTERTEST_BENCH=sysfs:" + tree.Root()});
    EXPECT_EQ(result.exit, 1);
    EXPECT_EQ(VerdictsOf(result.out, "fail"), std::vector<std::string>{"address"}) << result.out;
    EXPECT_EQ(LinesOf(result.out).size(), 3u) << result.out; // the step, its fix, the count
}

TEST(ProbeTool, ProbeAndSelftestPassOnTheSimulatedBench)
{
    for (const char *verb : {"probe", "selftest"}) {
        const ToolResult result = RunTool({verb}, {"MASTERTEST_BENCH="});
        EXPECT_EQ(result.exit, 0) << verb << "\n" << result.out << result.err;
        EXPECT_EQ(VerdictsOf(result.out, "fail"), std::vector<std::string>{}) << result.out;
        EXPECT_EQ(VerdictsOf(result.out, "warn"), std::vector<std::string>{}) << result.out;
    }
    const ToolResult selftest = RunTool({"selftest"}, {"MASTERTEST_BENCH="});
    const std::vector<std::string> expected = {"reset", "m1", "m2", "m3", "m4", "m1"};
    EXPECT_EQ(VerdictsOf(selftest.out, "pass"), expected) << selftest.out;
    // Said before it starts: what the test does to the card.
    EXPECT_EQ(selftest.err.rfind("mastertest-cli: selftest 00:0a.0 resets the card (a local bus reset: TRST on every "
                                 "master's JTAG port",
                                 0),
              0u)
        << selftest.err;
    EXPECT_NE(selftest.err.find("drives master 1's I2C bus"), std::string::npos) << selftest.err;
}

} // namespace
