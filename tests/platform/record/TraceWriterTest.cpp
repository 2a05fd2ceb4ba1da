// TraceWriterTest.cpp: the trace's lines made and written off the calls:
// the same text with the trace alone on (raw arguments) as with an
// observer beside it (lines made in the call), and every line in the file,
// whole and in order, after an exit and after a signal that ends the
// process, with more lines than the writer's ring holds at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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

// In the test's build folder, named for this process: the whole run of the
// program and its single cases may run at the same time.
std::string TestFile(const char *name)
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() /
            (std::to_string(::getpid()) + "-" + name))
        .string();
}

using recordtest::Lines;

// The lines without their times; each time must be a number, the times in
// order.
std::vector<std::string> Untimed(const std::vector<std::string> &lines)
{
    const std::regex format(R"(^(0|[1-9][0-9]*) (.*)$)");
    std::vector<std::string> calls;
    long long previous = 0;
    for (const std::string &line : lines) {
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, format)) << line.substr(0, 80);
        if (match.empty())
            continue;
        const long long t = std::stoll(match[1]);
        EXPECT_GE(t, previous) << line.substr(0, 80);
        previous = t;
        calls.push_back(match[2]);
    }
    return calls;
}

// Runs `session` in a child with MASTERTEST_TRACE=path on a fresh default
// bench; returns its wait status.
template <typename Session>
int InChild(const std::string &path, Session session)
{
    std::filesystem::remove(path);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("MASTERTEST_TRACE", path.c_str(), 1);
        bench::ResetForTests();
        session();
        std::exit(0);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    return status;
}

// Calls with every kind of argument the trace writes.
void EveryKindOfArgument()
{
    PlxStatus status = 0;
    PlxPciConfigRegisterRead(0, 0x0A, 0, &status);
    DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, "S\"N\x01"};
    PlxDeviceHandle handle = nullptr;
    PlxPciDeviceOpen(&location, &handle);
    MasterDescriptor m1{};
    VizuvaduridInit(&m1, 1, handle);
    std::uint8_t bytes[127];
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = std::uint8_t(i * 37 + 5);
    std::uint32_t frame[DALVO_FRAME_WORDS] = {};
    const std::int32_t words = TditoDalvo(bytes, frame, std::int32_t(sizeof bytes));
    VizuvaduridEmitterFIFOWrite(&m1, frame, words);
    VizuvaduridEmitterFIFOWrite(&m1, frame, -1);
    VizuvaduridEmitterFIFOWrite(&m1, nullptr, 2);
    std::uint32_t read[DALVO_FIFO_READ_WORDS];
    VizuvaduridReceiverFIFORead(&m1, read, DALVO_FIFO_READ_WORDS);
    BufferRef ref{&m1, 0};
    JtagBufTMSWrite(&ref, 0, bytes, 3);
    VizuvaduridBusClock(&m1, DALVO_BUS_JTAG, nullptr, nullptr);
    I2ctoDalvo(nullptr, frame, 4);
}

void KeepLine(const char *line, void *context)
{
    static_cast<std::vector<std::string> *>(context)->push_back(line);
}

TEST(TraceWriter, TheLinesAreTheSameWithTheTraceAloneAsWithAnObserverBesideIt)
{
    const std::string alone = TestFile("trace-alone.txt");
    const std::string observed = TestFile("trace-observed.txt");
    const std::string seen = TestFile("trace-observer-lines.txt");
    ASSERT_EQ(InChild(alone, EveryKindOfArgument), 0);
    ASSERT_EQ(InChild(observed,
                      [&] {
                          std::vector<std::string> lines;
                          PlxSetCallObserver(&KeepLine, &lines);
                          EveryKindOfArgument();
                          PlxSetCallObserver(nullptr, nullptr);
                          std::ofstream file(seen);
                          for (const std::string &line : lines)
                              file << line << '\n';
                      }),
              0);
    const std::vector<std::string> aloneCalls = Untimed(Lines(alone));
    ASSERT_EQ(aloneCalls.size(), 11u);
    EXPECT_EQ(aloneCalls, Untimed(Lines(observed)));
    EXPECT_EQ(aloneCalls, Lines(seen));
    // A few lines written out, as docs/trace.md gives them.
    EXPECT_EQ(aloneCalls[1], "PlxPciDeviceOpen({0x9030, 0x10B5, 0x0, 0xA, \"S?N?\"}, card@00:0A) = 0x200 OK");
    EXPECT_EQ(aloneCalls[4].substr(0, 60), "VizuvaduridEmitterFIFOWrite(card@00:0A/m1, [DA0300FE 0000007");
    EXPECT_EQ(aloneCalls[4].size(), std::string("VizuvaduridEmitterFIFOWrite(card@00:0A/m1, [], 0x100) = 0x200 OK").size() +
                                        256 * 9 - 1);
    EXPECT_EQ(aloneCalls[5], "VizuvaduridEmitterFIFOWrite(card@00:0A/m1, [not read], -0x1) = 0x206 INVALID_ARG");
    EXPECT_EQ(aloneCalls[6], "VizuvaduridEmitterFIFOWrite(card@00:0A/m1, null, 0x2) = 0x201 NULL_PARAM");
    for (const std::string &path : {alone, observed, seen})
        std::filesystem::remove(path);
}

// More lines than the ring holds at once (each FIFO write of 256 words a
// line of 2.3 kB, its raw record 1 kB), then the end: every line is in the
// file, whole, in order, and the process ends as it would have untraced.
TEST(TraceWriter, EveryLineIsWrittenAtExitAndOnASignalThatEndsTheProcess)
{
    constexpr int kWrites = 3000;
    const std::string path = TestFile("trace-every-line.txt");
    const struct {
        int signal; // 0: exit
    } cases[] = {{0}, {SIGTERM}, {SIGINT}, {SIGHUP}};
    for (const auto &c : cases) {
        const int status = InChild(path, [&] {
            std::uint32_t frame[DALVO_FRAME_WORDS];
            for (int i = 0; i < DALVO_FRAME_WORDS; ++i)
                frame[i] = std::uint32_t(i * 0x01010101u);
            MasterDescriptor m1{};
            PlxDeviceHandle handle = nullptr;
            DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
            PlxPciDeviceOpen(&location, &handle);
            VizuvaduridInit(&m1, 1, handle);
            for (int i = 0; i < kWrites; ++i) {
                frame[0] = std::uint32_t(i);
                VizuvaduridEmitterFIFOWrite(&m1, frame, DALVO_FRAME_WORDS);
            }
            if (c.signal != 0)
                ::raise(c.signal);
        });
        if (c.signal == 0)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.signal << ": " << status;
        const std::vector<std::string> calls = Untimed(Lines(path));
        ASSERT_EQ(calls.size(), std::size_t(2 + kWrites)) << "signal " << c.signal;
        for (int i = 0; i < kWrites; ++i) {
            const std::string &line = calls[std::size_t(2 + i)];
            char first[9];
            std::snprintf(first, sizeof first, "%08X", unsigned(i));
            ASSERT_EQ(line.substr(0, 53), "VizuvaduridEmitterFIFOWrite(card@00:0A/m1, [" + std::string(first) + " ")
                << "signal " << c.signal << ", write " << i;
            ASSERT_NE(line.find("], 0x100) = 0x"), std::string::npos) << "signal " << c.signal << ", write " << i;
        }
    }
    std::filesystem::remove(path);
}

} // namespace
