// TraceTest.cpp: the MASTERTEST_TRACE file: one line per call, appended,
// "T FUNCTION(ARG, ...) = RESULT" with T in microseconds from the first
// traced call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "devices/Dalvo.h"
#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"
#include "tests/platform/record/TraceFile.h"

namespace {

using recordtest::Lines;

// A short session, in a fresh process so the libraries read the
// environment when they are first used.
void TracedSession(const std::string &path)
{
    ::setenv("MASTERTEST_TRACE", path.c_str(), 1);
    PlxStatus status = 0;
    PlxPciConfigRegisterRead(0, 0x0A, 0, &status);
    DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
    PlxDeviceHandle handle = nullptr;
    PlxPciDeviceOpen(&location, &handle);
    MasterDescriptor m1{};
    VizuvaduridInit(&m1, 1, handle);
    VizuvaduridReset(&m1);
    const std::uint8_t bytes[] = {0xA0};
    std::uint32_t frame[DALVO_FRAME_WORDS] = {};
    I2ctoDalvo(bytes, frame, 1);
    VizuvaduridCtrlWrite(&m1, DALVO_CTRL_LOOPBACK);
    VizuvaduridEmitterFIFOWrite(&m1, frame, 2);
    std::uint32_t words[DALVO_FIFO_READ_WORDS];
    VizuvaduridReceiverFIFORead(&m1, words, DALVO_FIFO_READ_WORDS);
    BufferRef ref{&m1, 0};
    JtagBufTMSWrite(&ref, 0, bytes, 1);
    const std::uint32_t hz = 400000;
    std::uint32_t held = 0;
    VizuvaduridBusClock(&m1, DALVO_BUS_I2C, &hz, &held);
    VizuvaduridBusClock(&m1, DALVO_BUS_JTAG, nullptr, nullptr);
    MasterDescriptor never{};
    VizuvaduridReset(&never);
    std::exit(0);
}

TEST(Trace, EachCallAppendsOneLineInTheDocumentedFormat)
{
    // The child runs this test again from its start, so the path must not
    // depend on the process: the test's own build folder is unique.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "trace-test.txt").string();
    std::ofstream(path) << "earlier line\n";
    EXPECT_EXIT(TracedSession(path), ::testing::ExitedWithCode(0), "");

    const auto lines = Lines(path);
    std::filesystem::remove(path);
    const std::vector<std::string> expected{
        "PlxPciConfigRegisterRead(0x0, 0xA, 0x0, 0x200) = 0x903010B5",
        "PlxPciDeviceOpen({0x9030, 0x10B5, 0x0, 0xA, \"\"}, card@00:0A) = 0x200 OK",
        "VizuvaduridInit(card@00:0A/m1, 0x1, card@00:0A) = 0x200 OK",
        "VizuvaduridReset(card@00:0A/m1) = 0x200 OK",
        "I2ctoDalvo([A0], [DA010003 00000001 41404180 40404040 00C04D40], 0x1) = 0x5",
        "VizuvaduridCtrlWrite(card@00:0A/m1, 0x1) = 0x200 OK",
        "VizuvaduridEmitterFIFOWrite(card@00:0A/m1, [DA010003 00000001], 0x2) = 0x200 OK",
        "VizuvaduridReceiverFIFORead(card@00:0A/m1, [DA010003 00000001" + std::string(30 * 9, ' ') + "], 0x20) = 0x200 OK",
        "JtagBufTMSWrite({card@00:0A/m1, 0x0}, 0x0, [A0], 0x1) = 0x200 OK",
        "VizuvaduridBusClock(card@00:0A/m1, 0x0, 0x61A80, 0x61A80) = 0x200 OK",
        "VizuvaduridBusClock(card@00:0A/m1, 0x1, null, null) = 0x200 OK",
        "VizuvaduridReset(uninitialised) = 0x205 NOT_INITIALISED",
    };
    ASSERT_EQ(lines.size(), expected.size() + 1);
    EXPECT_EQ(lines[0], "earlier line");
    const std::regex format(R"(^(0|[1-9][0-9]*) (.*)$)");
    long long previous = -1;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i + 1], match, format)) << lines[i + 1];
        const long long t = std::stoll(match[1]);
        EXPECT_GE(t, previous);
        if (i == 0) {
            EXPECT_EQ(t, 0);
        }
        previous = t;
        std::string want = expected[i];
        // The read shows all 32 words: the two that came back, then the empty word.
        const auto gap = want.find(std::string(30 * 9, ' '));
        if (gap != std::string::npos) {
            std::string empties;
            for (int k = 0; k < 30; ++k)
                empties += " FFFFFFFF";
            want.replace(gap, 30 * 9, empties);
        }
        EXPECT_EQ(match[2].str(), want);
    }
}

// A trace target that is neither a regular file nor a character device is
// refused at once with a message, and the session runs untraced: a named
// pipe without a reader must not hold the start in open().
void SessionTracedTo(const std::string &path)
{
    ::setenv("MASTERTEST_TRACE", path.c_str(), 1);
    PlxStatus status = 0;
    std::exit(PlxPciConfigRegisterRead(0, 0x0A, 0, &status) == 0x903010B5 ? 0 : 3);
}

TEST(Trace, ANamedPipeOrAFolderIsRefusedWithoutWaiting)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "trace-targets";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "a folder");
    const std::string pipe = (folder / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EXIT(SessionTracedTo(pipe), ::testing::ExitedWithCode(0),
                "MASTERTEST_TRACE=\".*/pipe\": cannot open: not a regular file or a character device; no trace is "
                "written");
    EXPECT_EXIT(SessionTracedTo((folder / "a folder").string()), ::testing::ExitedWithCode(0),
                "MASTERTEST_TRACE=\".*/a folder\": cannot open: .*; no trace is written");
    // A character device takes the trace.
    EXPECT_EXIT(SessionTracedTo("/dev/null"), ::testing::ExitedWithCode(0), "^$");
    std::filesystem::remove_all(folder);
}

// With MASTERTEST_TRACE_REGISTERS=1 each register access of a call comes
// before the call's own line (the call's line is written when it returns),
// with the same clock.
void RegisterTracedSession(const std::string &path)
{
    ::setenv("MASTERTEST_TRACE", path.c_str(), 1);
    ::setenv("MASTERTEST_TRACE_REGISTERS", "1", 1);
    DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
    PlxDeviceHandle handle = nullptr;
    PlxPciDeviceOpen(&location, &handle);
    MasterDescriptor m1{};
    VizuvaduridInit(&m1, 1, handle);
    VizuvaduridCtrlWrite(&m1, DALVO_CTRL_LOOPBACK);
    const std::uint32_t frame[] = {0x1C0001A0, 0x000000FF};
    VizuvaduridEmitterFIFOWrite(&m1, frame, 2);
    std::uint32_t words[2];
    VizuvaduridReceiverFIFORead(&m1, words, 2);
    PlxPciBoardReset(handle);
    std::exit(0);
}

TEST(Trace, RegisterAccessesComeBeforeTheirCallLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "register-trace-test.txt").string();
    std::filesystem::remove(path);
    EXPECT_EXIT(RegisterTracedSession(path), ::testing::ExitedWithCode(0), "");

    const auto lines = Lines(path);
    std::filesystem::remove(path);
    // The open looks at the bridge's setup (LAS0RR, LAS0BA, LAS0BRD, INTCSR,
    // CNTRL) and at each master's CONTROL; a FIFO write sets CONTROL.HOLD
    // around its port writes and reads STATUS alone: CONTROL is known.
    const std::vector<std::string> expected{
        "R32 bar0+0x0000 = 0x0FFFE000",
        "R32 bar0+0x0014 = 0x00000001",
        "R32 bar0+0x0028 = 0x00800000",
        "R32 bar0+0x004C = 0x00000000",
        "R32 bar0+0x0050 = 0x00000000",
        "R32 bar2+0x0204 = 0x00000000",
        "R32 bar2+0x0A04 = 0x00000000",
        "R32 bar2+0x1204 = 0x00000000",
        "R32 bar2+0x1A04 = 0x00000000",
        "PlxPciDeviceOpen({0x9030, 0x10B5, 0x0, 0xA, \"\"}, card@00:0A) = 0x200 OK",
        "R32 bar2+0x0200 = 0x00000000",
        "VizuvaduridInit(card@00:0A/m1, 0x1, card@00:0A) = 0x200 OK",
        "W32 bar2+0x0204 = 0x00000001",
        "R32 bar2+0x0200 = 0x00000000",
        "VizuvaduridCtrlWrite(card@00:0A/m1, 0x1) = 0x200 OK",
        "R32 bar2+0x0200 = 0x00000000",
        "W32 bar2+0x0204 = 0x00000003",
        "W32 bar2+0x0000 = 0x1C0001A0",
        "W32 bar2+0x0000 = 0x000000FF",
        "W32 bar2+0x0204 = 0x00000001",
        "VizuvaduridEmitterFIFOWrite(card@00:0A/m1, [1C0001A0 000000FF], 0x2) = 0x200 OK",
        "R32 bar2+0x0200 = 0x00000200",
        "R32 bar2+0x0100 = 0x1C0001A0",
        "R32 bar2+0x0100 = 0x000000FF",
        "VizuvaduridReceiverFIFORead(card@00:0A/m1, [1C0001A0 000000FF], 0x2) = 0x200 OK",
        "R32 bar0+0x0050 = 0x00000000",
        "W32 bar0+0x0050 = 0x40000000",
        "R32 bar0+0x0050 = 0x40000000",
        "W32 bar0+0x0050 = 0x00000000",
        "R32 bar0+0x0050 = 0x00000000",
        "PlxPciBoardReset(card@00:0A) = 0x200 OK",
    };
    ASSERT_EQ(lines.size(), expected.size());
    const std::regex format(R"(^(0|[1-9][0-9]*) (.*)$)");
    long long previous = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, format)) << lines[i];
        EXPECT_EQ(match[2].str(), expected[i]);
        const long long t = std::stoll(match[1]);
        EXPECT_GE(t, previous) << lines[i];
        previous = t;
    }
}

// A trace the file stops taking: past a file size limit (the signal it
// raises ignored, as the console and the tool do) the line under way is cut
// short, and on a full device nothing is taken. Either is told once on
// stderr, the calls go on untraced, and the file ends where the write
// stopped. The session runs in a child whose stderr is a pipe, which no
// file size limit cuts; the fresh default bench reads MASTERTEST_TRACE.
struct ChildEnd {
    int status = -1;
    std::string err;
};

ChildEnd SessionTracedPast(const std::string &path, rlim_t sizeLimit)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{sizeLimit, sizeLimit};
        if (sizeLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(4);
        ::setenv("MASTERTEST_TRACE", path.c_str(), 1);
        bench::ResetForTests();
        PlxStatus status = 0;
        for (int i = 0; i < 20; ++i)
            if (PlxPciConfigRegisterRead(0, 0x0A, 0, &status) != 0x903010B5)
                ::_exit(3);
        // exit, not _exit: the trace's thread writes what is left first.
        std::exit(0);
    }
    ::close(fds[1]);
    ChildEnd end;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        end.err.append(buffer, std::size_t(n));
    ::close(fds[0]);
    ::waitpid(pid, &end.status, 0);
    return end;
}

TEST(Trace, AWriteTheFileStopsTakingIsToldOnceAndTracingStops)
{
    const std::string path =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "cut-trace-test.txt").string();
    const std::string earlier = "earlier line\n";
    const struct {
        std::string path;
        rlim_t sizeLimit;
        std::string told; // after the program's name
    } cases[] = {
        // The first line is cut 20 bytes in.
        {path, earlier.size() + 20, ": the trace was cut short after 20 of [0-9]+ bytes: File too large; tracing stops\n"},
        // The file holds exactly what it had.
        {path, earlier.size(), ": the trace could not be written: File too large; tracing stops\n"},
        {"/dev/full", RLIM_INFINITY, ": the trace could not be written: No space left on device; tracing stops\n"},
    };
    for (const auto &c : cases) {
        std::ofstream(path) << earlier;
        const ChildEnd end = SessionTracedPast(c.path, c.sizeLimit);
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << c.path << ": " << end.status;
        // One line for the whole run of 20 calls.
        EXPECT_THAT(end.err, ::testing::MatchesRegex(std::string(program_invocation_short_name) + c.told));
        if (c.path == path) {
            EXPECT_EQ(std::filesystem::file_size(path), c.sizeLimit);
            EXPECT_EQ(Lines(path).front(), "earlier line");
        }
    }
    std::filesystem::remove(path);
}

} // namespace
