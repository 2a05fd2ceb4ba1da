// ConsoleRunTest.cpp: the real mastertest executable started on the bench:
// a malformed MASTERTEST_BENCH ends it with code 2, and the trace of a short
// run holds its start-up calls in order. The console only ends through its
// window, so the run is stopped by a signal once the trace holds them.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The build folder from MASTERTEST_BUILD_DIR, or else from where this test
// sits in it (tests/platform/bench).
fs::path Console()
{
    const char *build = std::getenv("MASTERTEST_BUILD_DIR");
    const fs::path root = build != nullptr && *build != '\0'
                              ? fs::path(build)
                              : fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path().parent_path();
    return root / "app" / "mastertest";
}

struct Child {
    pid_t pid = -1;
    fs::path errFile;
};

// Starts the console in `dir` with `env` added to this process's
// environment; its stderr goes to a file in `dir`.
Child Start(const fs::path &dir, const std::vector<std::string> &env)
{
    Child run;
    run.errFile = dir / "stderr.txt";
    run.pid = ::fork();
    if (run.pid == 0) {
        if (::chdir(dir.c_str()) != 0)
            ::_exit(127);
        for (const std::string &entry : env)
            ::putenv(const_cast<char *>(entry.c_str()));
        std::freopen(run.errFile.c_str(), "w", stderr);
        const std::string console = Console().string();
        ::execl(console.c_str(), console.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    return run;
}

// The exit code, or -1 when it had to be killed after `timeout`.
int Wait(const Child &run, std::chrono::seconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (::waitpid(run.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(run.pid, SIGKILL);
            ::waitpid(run.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Slurp(const fs::path &path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ConsoleRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(Console()))
            GTEST_SKIP() << "no console built at " << Console();
        m_dir = fs::temp_directory_path() / ("mastertest-run-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        std::ofstream(m_dir / "plx-i2c.txt") << "a0 00 12 34\n";
    }
    void TearDown() override
    {
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }
    fs::path m_dir;
};

TEST_F(ConsoleRun, MalformedBenchEndsTheConsoleWithCode2)
{
    struct Case {
        const char *value;
        const char *says;
    } cases[] = {
        {"garbage", "unknown bench"},
        {"sim:0/0a,0/0a", "given twice"},
        {"sim:0/20", "slot above 1F"},
    };
    for (const Case &c : cases) {
        const Child run = Start(m_dir, {"QT_QPA_PLATFORM=offscreen", std::string("MASTERTEST_BENCH=") + c.value});
        EXPECT_EQ(Wait(run, std::chrono::seconds(30)), 2) << c.value;
        const std::string message = Slurp(run.errFile);
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_NE(message.find("Accepted values:"), std::string::npos) << message;
    }
}

TEST_F(ConsoleRun, TraceOfAShortRunHoldsTheStartUpCallsInOrder)
{
    const fs::path trace = m_dir / "trace.txt";
    const Child run = Start(m_dir, {"QT_QPA_PLATFORM=offscreen", "MASTERTEST_BENCH=", "MASTERTEST_TRACE=" + trace.string()});
    // The start-up ends with the preload's conversion; give it time, then stop.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Slurp(trace).find("I2ctoDalvo(") == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(run.pid, SIGTERM);
    Wait(run, std::chrono::seconds(10));

    std::vector<std::string> calls;
    std::istringstream lines(Slurp(trace));
    for (std::string line; std::getline(lines, line);)
        calls.push_back(line.substr(line.find(' ') + 1));

    std::vector<std::string> expected;
    for (int bus = 0; bus < 4; ++bus) {
        for (int slot = 0; slot < 32; ++slot) {
            char text[96];
            const bool card = bus == 0 && slot == 0x0A;
            std::snprintf(text, sizeof text, "PlxPciConfigRegisterRead(0x%X, 0x%X, 0x0, %s) = %s", bus, slot,
                          card ? "0x200" : "0x203", card ? "0x903010B5" : "0xFFFFFFFF");
            expected.push_back(text);
        }
    }
    expected.push_back("PlxPciDeviceOpen({0x9030, 0x10B5, 0x0, 0xA, \"\"}, card@00:0A) = 0x200 OK");
    for (int m = 1; m <= 4; ++m)
        expected.push_back("VizuvaduridInit(card@00:0A/m" + std::to_string(m) + ", 0x" + std::to_string(m) +
                           ", card@00:0A) = 0x200 OK");
    expected.push_back("VizuvaduridReset(card@00:0A/m1) = 0x200 OK");
    ASSERT_GE(calls.size(), expected.size() + 1) << Slurp(trace);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(calls[i], expected[i]) << "call " << i;
    const std::string preload = calls[expected.size()];
    EXPECT_EQ(preload.rfind("I2ctoDalvo([A0 00 12 34], [DA01000A 00000004 ", 0), 0u) << preload;
    EXPECT_NE(preload.find("], 0x4) = 0xC"), std::string::npos) << preload;
}

} // namespace
