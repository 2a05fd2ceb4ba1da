// I2cDevCommandTest.cpp: i2c-dev's words (-m N or --all, --bus, --vcd with
// one master) and the bus numbers it picks and refuses, on a tree of
// sysfs and /dev entries.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/I2cDevNodes.h"

namespace {

TEST(I2cDevCommand, TakesOneMasterOrAllAndAFirstNumber)
{
    const struct {
        std::vector<std::string> words;
        std::string gives; // "m N all|one bus B|any" or the error
    } rows[] = {
        {{"i2c-dev"}, "m1 one any"},
        {{"i2c-dev", "-m", "3"}, "m3 one any"},
        {{"i2c-dev", "--all"}, "m1 all any"},
        {{"i2c-dev", "--bus", "7"}, "m1 one bus 7"},
        {{"i2c-dev", "--all", "--bus=0"}, "m1 all bus 0"},
        {{"i2c-dev", "--bus", "65535"}, "m1 one bus 65535"},
        {{"i2c-dev", "-m", "2", "--vcd", "x.vcd", "--clock", "400000"}, "m2 one any"},
        {{"i2c-dev", "--all", "-m", "2"}, "error: i2c-dev: -m N or --all, not both"},
        {{"i2c-dev", "--all", "--vcd", "x.vcd"}, "error: i2c-dev: --vcd goes with one master, not --all"},
        {{"i2c-dev", "--bus", "65536"}, "error: --bus takes a decimal count from 0 to 65535, not \"65536\""},
        {{"i2c-dev", "--bus", "-1"}, "error: --bus takes a decimal count from 0 to 65535, not \"-1\""},
        {{"i2c-dev", "--bus"}, "error: --bus needs an I2C bus number from 0 to 65535"},
        {{"i2c-dev", "3"}, "error: i2c-dev: too many operands (usage: i2c-dev [-m N | --all] [--bus NUMBER] "
                           "[--vcd FILE] [--clock HZ])"},
        {{"status", "--all"}, "error: status takes no --all or --bus"},
        {{"jtag-server", "--bus", "1"}, "error: jtag-server takes no --all or --bus"},
    };
    for (const auto &row : rows) {
        const cli::CommandLine parsed = cli::ParseCommandLine(row.words);
        std::string gives = "error: " + parsed.error;
        if (parsed.action == cli::CommandLine::Action::Execute) {
            ASSERT_EQ(parsed.command.row, cli::FindCommand("i2c-dev"));
            gives = "m" + std::to_string(parsed.command.master) + (parsed.command.allMasters ? " all" : " one") +
                    (parsed.command.i2cBus ? " bus " + std::to_string(*parsed.command.i2cBus) : " any");
        }
        EXPECT_EQ(gives, row.gives) << testing::PrintToString(row.words);
    }
    EXPECT_TRUE(cli::TakesMaster(*cli::FindCommand("i2c-dev")));
}

// A root with the entries a machine has for its buses.
class BusTree : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = testing::TempDir() + "i2cdev-tree-" + std::to_string(::getpid());
        std::filesystem::remove_all(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    void Make(const std::string &path)
    {
        std::filesystem::create_directories(std::filesystem::path(root_ + path).parent_path());
        std::ofstream(root_ + path).put('\n');
    }
    std::string root_;
};

TEST_F(BusTree, ANumberIsTakenByAnAdapterANodeOrAnotherServer)
{
    EXPECT_FALSE(cli::I2cBusNumberTaken(root_, 0));
    EXPECT_EQ(cli::FirstFreeI2cBus(root_, 1), 0u);
    for (const char *entry : {"/sys/class/i2c-adapter/i2c-0", "/sys/bus/i2c/devices/i2c-1", "/sys/class/i2c-dev/i2c-2",
                              "/sys/class/cuse/i2c-3", "/dev/i2c-4", "/dev/i2c/5"})
        Make(entry);
    for (std::uint32_t n = 0; n <= 5; ++n)
        EXPECT_TRUE(cli::I2cBusNumberTaken(root_, n)) << n;
    EXPECT_FALSE(cli::I2cBusNumberTaken(root_, 6));
    EXPECT_EQ(cli::FirstFreeI2cBus(root_, 1), 6u);
    // Four in a row for --all: a gap of three is passed over.
    Make("/dev/i2c-9");
    EXPECT_EQ(cli::FirstFreeI2cBus(root_, 3), 6u);
    EXPECT_EQ(cli::FirstFreeI2cBus(root_, 4), 10u);
    // A dangling link takes its number too: something meant to be there.
    std::filesystem::create_symlink("/nowhere", root_ + "/dev/i2c-10");
    EXPECT_EQ(cli::FirstFreeI2cBus(root_, 4), 11u);
}

TEST_F(BusTree, RightsAreGivenOnlyToACharacterDevice)
{
    std::string said;
    EXPECT_NE(cli::GiveNodeRights(root_, "i2c-7", cli::kI2cDevGroup, said).find("No such file"), std::string::npos);
    Make("/dev/i2c-7");
    EXPECT_EQ(cli::GiveNodeRights(root_, "i2c-7", cli::kI2cDevGroup, said), root_ + "/dev/i2c-7 is not a character device");
    std::filesystem::create_symlink("/dev/null", root_ + "/dev/i2c-8");
    EXPECT_NE(cli::GiveNodeRights(root_, "i2c-8", cli::kI2cDevGroup, said), "") << "a link is not followed";
    EXPECT_EQ(said, "");
    struct stat null {};
    ASSERT_EQ(stat("/dev/null", &null), 0);
    EXPECT_EQ(null.st_mode & 0777, 0666u) << "/dev/null was left as it was";
}

TEST_F(BusTree, TheServedNodeIsGroupReadableOrRootsAloneNeverWorldWritable)
{
    Make("/sys/class/cuse/i2c-7/dev");
    std::ofstream(root_ + "/sys/class/cuse/i2c-7/dev") << "1:3\n";
    std::filesystem::create_directories(root_ + "/dev");
    if (mknod((root_ + "/dev/i2c-7").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "making a device node needs CAP_MKNOD";
    struct stat node {};
    std::string said;
    // The group exists: 0660, that group.
    ASSERT_EQ(cli::GiveNodeRights(root_, "i2c-7", "root", said), "");
    ASSERT_EQ(stat((root_ + "/dev/i2c-7").c_str(), &node), 0);
    EXPECT_EQ(node.st_mode & 07777, 0660u);
    EXPECT_EQ(node.st_gid, 0u);
    EXPECT_EQ(said, root_ + "/dev/i2c-7: mode 0660, group root");
    // It does not: root's alone, and said.
    ASSERT_EQ(cli::GiveNodeRights(root_, "i2c-7", "no-such-group-here", said), "");
    ASSERT_EQ(stat((root_ + "/dev/i2c-7").c_str(), &node), 0);
    EXPECT_EQ(node.st_mode & 07777, 0600u);
    EXPECT_NE(said.find("mode 0600, root only: there is no group no-such-group-here"), std::string::npos) << said;
    // The node is not the one the kernel made for the server: left alone.
    std::ofstream(root_ + "/sys/class/cuse/i2c-7/dev") << "1:5\n";
    EXPECT_EQ(cli::GiveNodeRights(root_, "i2c-7", "root", said),
              root_ + "/dev/i2c-7 is another device than the one served (1:5)");
    ASSERT_EQ(stat((root_ + "/dev/i2c-7").c_str(), &node), 0);
    EXPECT_EQ(node.st_mode & 07777, 0600u);
}

} // namespace
