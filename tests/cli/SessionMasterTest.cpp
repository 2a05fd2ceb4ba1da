// SessionMasterTest.cpp: every master command of mastertest-cli works on
// the master -m N names, and a master outside the card's 1 to 4 is bad
// usage that reaches no device.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Output.h"
#include "cli/Session.h"
#include "platform/bench/Bench.h"

namespace {

struct MasterCase {
    const char *name;
    const char *command; // as typed
    const char *function; // the call that must name the master
};

class SessionMaster : public testing::TestWithParam<MasterCase> {
protected:
    void SetUp() override
    {
        bench::ResetForTests();
        ASSERT_EQ(bench::Configure(""), "");
        bench::EnableJournal(true);
        session_.Start();
        bench::ClearJournal();
        // The process ID keeps test processes that run side by side from writing or removing each
        // other's frame file.
        frameFile_ = std::filesystem::temp_directory_path() / ("session-master-" + std::to_string(getpid()) + ".txt");
        std::ofstream(frameFile_) << "1C0001A0\n000000FF\n";
    }
    void TearDown() override
    {
        std::filesystem::remove(frameFile_);
        bench::ResetForTests();
    }

    cli::Command CommandOf(const char *name, std::uint32_t master) const
    {
        cli::Command command;
        command.row = cli::FindCommand(name);
        command.master = master;
        command.bytes = {0xA0, 0x00, 0x12};
        command.buffer = true;
        command.value = 2;
        command.ms = 1;
        command.path = frameFile_.string();
        return command;
    }

    cli::Session session_;
    std::filesystem::path frameFile_;
};

TEST_P(SessionMaster, WorksOnMasterN)
{
    const MasterCase &c = GetParam();
    for (std::uint32_t master = 1; master <= 4; ++master) {
        bench::ClearJournal();
        ASSERT_EQ(session_.Execute(CommandOf(c.command, master)), cli::kExitDone) << master;
        std::vector<std::string> calls;
        for (const bench::Call &call : bench::Journal())
            if (call.function == c.function)
                calls.push_back(call.line);
        ASSERT_EQ(calls.size(), 1u) << master;
        EXPECT_NE(calls[0].find("card@00:0A/m" + std::to_string(master)), std::string::npos) << calls[0];
    }
}

TEST_P(SessionMaster, RefusesAMasterOutsideOneToFourWithoutACall)
{
    // The check is the card's profile's, whatever the command line let through.
    for (std::uint32_t master : {0u, 5u, 0xFFFFFFFFu}) {
        bench::ClearJournal();
        testing::internal::CaptureStderr();
        EXPECT_EQ(session_.Execute(CommandOf(GetParam().command, master)), cli::kExitUsage) << master;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "mastertest-cli: -m " + std::to_string(master) + ": a card has masters 1 to 4\n");
        EXPECT_TRUE(bench::Journal().empty()) << master;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SessionMaster,
    testing::Values(MasterCase{"status", "status", "VizuvaduridStatusRead"},
                    MasterCase{"read", "read", "VizuvaduridReceiverFIFORead"},
                    MasterCase{"ctrl", "ctrl", "VizuvaduridCtrlWrite"},
                    MasterCase{"i2cBuffer", "i2c", "I2cBufferWrite"},
                    MasterCase{"i2cRead", "i2c-read", "I2cBufferRead"},
                    MasterCase{"tdiBuffer", "tdi", "JtagBufTDIWrite"},
                    MasterCase{"write", "write", "VizuvaduridEmitterFIFOWrite"}),
    [](const testing::TestParamInfo<MasterCase> &info) { return std::string(info.param.name); });

} // namespace
