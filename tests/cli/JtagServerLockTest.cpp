// JtagServerLockTest.cpp: jtag-server on a fixture tree of a real card
// holds the card's lock while it serves (another process is refused and
// told the holder), and Ctrl+C ends it cleanly, giving the card back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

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

// A card that goes while the server runs ends the server after its client,
// with one message and exit 3, instead of serving the next client on it.
TEST(JtagServerLock, TheServerEndsWhenItsCardIsGone)
{
    SysfsTree tree(kCard);
    const std::string bench = "MASTERTEST_BENCH=sysfs:" + tree.Root();
    const std::string socketPath = tree.Root() + "/jtag.sock";
    ToolResult server;
    // The Ctrl+C after 3 s only ends a server that failed to end itself
    // (which then exits 0, "stopped").
    std::thread serving(
        [&] { server = RunTool({"-s", "01:03", "jtag-server", "--unix", socketPath}, {bench}, {}, {}, 3000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const std::filesystem::path folder = tree.File("0000:01:03.0", "").parent_path();
    const std::filesystem::path removed = folder.parent_path().parent_path() / "removed-device";
    std::filesystem::rename(folder, removed);

    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    const char commands[] = "0R0RQ"; // clock low, read TDO, twice; quit
    ASSERT_EQ(::write(client, commands, sizeof commands - 1), ssize_t(sizeof commands - 1));
    char reply[16];
    while (::read(client, reply, sizeof reply) > 0) {
    }
    ::close(client);
    serving.join();
    std::filesystem::rename(removed, folder);

    EXPECT_EQ(server.exit, 3) << server.err;
    EXPECT_EQ(server.err.find("jtag-server: stopped"), std::string::npos) << "ended by itself: " << server.err;
    EXPECT_NE(server.err.find("jtag-server: the card is gone: the server ends\n"), std::string::npos) << server.err;
}

} // namespace
