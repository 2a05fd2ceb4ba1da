// CardStateTest.cpp: +state=FILE keeps a simulated card across processes
// (mastertest-cli run twice) and benches, refuses a foreign or damaged file
// with the reason and leaves it as it was, and refuses a file in use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/cli/ToolRun.h"
#include "tests/platform/simcard/CardFixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunTool;

class CardState : public simcardtest::CardFixture {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "mastertest-state-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = (dir / "card.state").string();
    }
    void TearDown() override
    {
        simcardtest::CardFixture::TearDown();
        fs::remove_all(dir);
    }
    std::string Bench() const { return "MASTERTEST_BENCH=sim:0/0a+state=" + file; }
    std::string Content() const
    {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Put(const std::string &text) const { std::ofstream(file) << text; }

    fs::path dir;
    std::string file;
};

TEST_F(CardState, ASentFramesReadBackIsThereInTheNextInvocation)
{
    const auto sent = RunTool({"i2c", "A0", "00", "12", "--send"}, {Bench()});
    ASSERT_EQ(sent.exit, 0) << sent.err;
    const auto read = RunTool({"read"}, {Bench()});
    ASSERT_EQ(read.exit, 0) << read.err;
    EXPECT_EQ(read.out.substr(0, 27), "1C0000A0\n1C000000\n1C000012\n");
    EXPECT_NE(read.out.find("FFFFFFFF"), std::string::npos);
    // The read took the words: a third invocation finds the FIFO empty, and
    // the EEPROM still holds the byte written.
    const auto again = RunTool({"read"}, {Bench()});
    EXPECT_EQ(again.out.substr(0, 9), "FFFFFFFF\n");
    ASSERT_EQ(bench::Configure("sim:0/0a+state=" + file), "");
    EXPECT_EQ((*bench::EepromContent(0, 0x0A))[0], 0x12);
}

TEST_F(CardState, ABenchReplacedLeavesItsStateForTheNextOne)
{
    Open("sim:0/0a+timed+state=" + file);
    bench::FreezeBusTime();
    Emit({0xDA040002, 0x00000001, 0x43434343, 0x41414341}); // TMS 2F: the TAP to Shift-DR
    Emit({0xDA030002, 0x00000001, 0x44444444, 0x44444444}); // 8 clocks of TDI 00, TDO sampled
    bench::AdvanceBusTime(12'000); // 8 + 4 clocks at 1 MHz: the TDI frame is half-way
    EXPECT_EQ(Read(regs::master::kStatus) & DALVO_STATUS_BUSY, DALVO_STATUS_BUSY);
    ASSERT_EQ(bench::Configure(""), ""); // saves
    Open("sim:0/0a+timed+state=" + file);
    EXPECT_EQ(Read(regs::master::kStatus) & DALVO_STATUS_BUSY, DALVO_STATUS_BUSY) << "the frame goes on";
    bench::AdvanceBusTime(4'000);
    EXPECT_EQ(Read(regs::master::kReceiverPort), 0x7D0000FFu) << "the IDCODE's first byte";
}

TEST_F(CardState, AFileInUseIsRefused)
{
    ASSERT_EQ(bench::Configure("sim:0/0a+state=" + file), "");
    const auto run = RunTool({"status"}, {Bench()});
    EXPECT_EQ(run.exit, 2);
    EXPECT_NE(run.err.find("is in use by another process"), std::string::npos) << run.err;
    EXPECT_NE(bench::Configure("sim:1/0a,2/0a+state=" + file).find("in use"), std::string::npos);
}

TEST_F(CardState, AForeignOrDamagedFileIsRefusedWithItsReasonAndKept)
{
    ASSERT_EQ(RunTool({"i2c", "A0", "00", "12", "--send"}, {Bench()}).exit, 0);
    const std::string good = Content();
    struct Case {
        const char *name;
        std::string text;
        const char *says;
    };
    std::string truncated = good.substr(0, good.size() / 2);
    std::string overFull = good;
    overFull.replace(overFull.find("receiver 3"), 10, "receiver 999");
    std::string badCell = good;
    badCell.replace(badCell.find("tap 0"), 5, "tap 77");
    const Case cases[] = {
        {"text", "hello\n", "not a simulated card's state file"},
        {"version", "mastertest-simcard-state 3\n", "another version"},
        {"truncated", truncated, "line"},
        {"levelOverDepth", overFull, "999 is out of its range 0-512"},
        {"tapState", badCell, "77 is out of its range"},
    };
    for (const Case &c : cases) {
        Put(c.text);
        const std::string error = bench::Configure("sim:0/0a+state=" + file);
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(Content(), c.text) << c.name << ": the file was changed";
    }
    Put(good);
    const std::string error = bench::Configure("sim:0/0a+m2:i2c=48:lm75+state=" + file);
    EXPECT_NE(error.find("the state of another card"), std::string::npos) << error;
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_NE(bench::Configure("sim:0/0a+state=" + file).find("not a regular file"), std::string::npos);
}

} // namespace
