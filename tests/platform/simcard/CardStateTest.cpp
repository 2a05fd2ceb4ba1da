// CardStateTest.cpp: +state=FILE keeps a simulated card across processes
// (mastertest-cli run twice) and benches, keeps the frames handed over when
// the tool is stopped by a signal, refuses a foreign, damaged or linked file
// with the reason and leaves it as it was, names the holder of a file in
// use, and makes a save that fails an error of the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/simcard/CardState.h"
#include "tests/cli/ToolRun.h"
#include "tests/platform/simcard/CardFixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunTool;

// Gives each test a state file path in a directory of its own. The same path reaches the card two
// ways: through Bench() as the environment of a child mastertest-cli, and through bench::Configure
// or Open in this process.
class CardState : public simcardtest::CardFixture {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a mutable
        // string.
        std::string pattern = (fs::temp_directory_path() / "mastertest-state-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = (dir / "card.state").string();
    }
    void TearDown() override
    {
        // The bench is reset first, while the directory its state file lives in still exists.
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
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next Configure reads it.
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
    // Three acknowledged bytes give three words of eight digits and a newline: 3 * 9 = 27
    // characters.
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
    // Four of the eight TDI clocks are still to run, so 4 us must finish the frame; one restarted
    // from its beginning would need 8 us. The reply also depends on the TAP still being in
    // Shift-DR and on the four bits sampled before the save.
    Open("sim:0/0a+timed+state=" + file);
    EXPECT_EQ(Read(regs::master::kStatus) & DALVO_STATUS_BUSY, DALVO_STATUS_BUSY) << "the frame goes on";
    bench::AdvanceBusTime(4'000);
    EXPECT_EQ(Read(regs::master::kReceiverPort), 0x7D0000FFu) << "the IDCODE's first byte";
}

TEST_F(CardState, AFileInUseIsRefusedNamingItsHolder)
{
    ASSERT_EQ(bench::Configure("sim:0/0a+state=" + file), "");
    const auto run = RunTool({"status"}, {Bench()});
    EXPECT_EQ(run.exit, 2);
    const std::string holder = "is in use by PID " + std::to_string(::getpid()) + " (simcard_tests)";
    EXPECT_NE(run.err.find(holder), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Accepted values"), std::string::npos) << "the value is well formed: " << run.err;
    const auto json = RunTool({"--json", "status"}, {Bench()});
    EXPECT_NE(json.out.find(holder), std::string::npos) << json.out;
    EXPECT_NE(bench::Configure("sim:1/0a,2/0a+state=" + file).find("in use"), std::string::npos);
}

// Every digit of a good file changed in turn: each change is refused, and
// the file stays as it was.
TEST_F(CardState, EveryDigitChangedIsRefusedByTheChecksum)
{
    ASSERT_EQ(RunTool({"i2c", "A0", "00", "12", "--send"}, {Bench()}).exit, 0);
    const std::string good = Content();
    int changed = 0;
    for (std::size_t at = 0; at < good.size(); ++at) {
        if (std::isdigit(static_cast<unsigned char>(good[at])) == 0)
            continue;
        std::string damaged = good;
        damaged[at] = damaged[at] == '9' ? '0' : char(damaged[at] + 1);
        Put(damaged);
        const std::string error = bench::Configure("sim:0/0a+state=" + file);
        ASSERT_NE(error, "") << "a digit changed at " << at << " was taken";
        EXPECT_EQ(Content(), damaged);
        ++changed;
    }
    EXPECT_GT(changed, 100);
    Put(good);
    EXPECT_EQ(bench::Configure("sim:0/0a+state=" + file), "");
}

TEST_F(CardState, ASymbolicLinkIsRefusedAndLeftAsItWas)
{
    ASSERT_EQ(RunTool({"i2c", "A0", "00", "12", "--send"}, {Bench()}).exit, 0);
    const std::string good = Content();
    const fs::path target = dir / "elsewhere.state";
    fs::rename(file, target);
    fs::create_symlink(target, file);
    const auto run = RunTool({"i2c", "A0", "00", "34", "--send"}, {Bench()});
    EXPECT_EQ(run.exit, 2);
    EXPECT_NE(run.err.find("is a symbolic link, which is not followed"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(Content(), good);
    // The lock file is not followed either.
    fs::remove(file);
    fs::rename(target, file);
    fs::remove(file + ".lock");
    fs::create_symlink(dir / "elsewhere.lock", file + ".lock");
    const auto locked = RunTool({"status"}, {Bench()});
    EXPECT_EQ(locked.exit, 2);
    EXPECT_NE(locked.err.find("the lock file"), std::string::npos) << locked.err;
    EXPECT_FALSE(fs::exists(dir / "elsewhere.lock"));
}

// A state that cannot be written fails the command (exit status 3, the
// reason on stderr and as the JSON error) and leaves the old file whole:
// a full disk (the file size limit) and a temporary that cannot be made.
TEST_F(CardState, ASaveThatFailsIsAnErrorAndKeepsTheOldFile)
{
    ASSERT_EQ(RunTool({"i2c", "A0", "00", "12", "--send"}, {Bench()}).exit, 0);
    const std::string good = Content();
    struct Case {
        const char *name;
        std::string shell; // run before the tool
        const char *says;
    };
    const Case cases[] = {
        {"fullDisk", "ulimit -f 1", "File too large"},
        {"noTemporary", "mkdir " + file + ".new", "Is a directory"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> words{"-c", c.shell + "; exec \"$0\" \"$@\"", MASTERTEST_CLI_PATH, "--json",
                                       "i2c", "A0", "00", "34", "--send"};
        const auto run = testsupport::RunProgram("/bin/sh", {words, {Bench()}, {}, {}, {}, 0});
        EXPECT_EQ(run.exit, 3) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find("cannot write the state file \"" + file + "\": " + c.says), std::string::npos)
            << c.name << ": " << run.err;
        EXPECT_NE(run.out.find("{\"error\":\"cannot write the state file"), std::string::npos) << c.name << ": " << run.out;
        EXPECT_EQ(Content(), good) << c.name;
        fs::remove_all(file + ".new");
    }
}

// SIGINT, SIGTERM or SIGKILL one second into an EEPROM write at 100 kHz: the
// pages handed to the card before the signal are in the EEPROM for the next
// process, each whole, as a card keeps them; a page is written whole or not
// at all.
TEST_F(CardState, ASignalDuringAnEepromWriteKeepsThePagesHandedOver)
{
    // The whole memory: 512 pages, some 6 s of bus time at 100 kHz.
    std::string image(32768, '\0');
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + 3);
    const std::string imageFile = (dir / "image.bin").string();
    std::ofstream(imageFile, std::ios::binary) << image;
    const std::string back = (dir / "back.bin").string();
    const std::string bench = "MASTERTEST_BENCH=sim:0/0a+m2:i2c=50:24c256+timed+state=" + file;
    for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
        fs::remove(file);
        const auto write = testsupport::RunProgram(
            MASTERTEST_CLI_PATH,
            {{"eeprom", "write", imageFile, "--type", "24c256", "-m", "2", "--clock", "100000"}, {bench}, {}, {}, {}, 1000,
             signal});
        EXPECT_EQ(write.exit, 128 + signal) << strsignal(signal) << ": " << write.err;
        // The next process finds the replies the stopped one did not read:
        // a reset clears them, as on a card.
        ASSERT_EQ(RunTool({"reset"}, {bench}).exit, 0);
        const auto read = RunTool({"eeprom", "read", back, "--type", "24c256", "-m", "2", "--clock", "1000000"}, {bench});
        ASSERT_EQ(read.exit, 0) << read.err;
        std::ifstream in(back, std::ios::binary);
        const std::string memory{std::istreambuf_iterator<char>(in), {}};
        ASSERT_EQ(memory.size(), 32768u);
        // The pages go in order: those handed over are whole, the rest erased.
        std::size_t kept = 0;
        while (kept < image.size() && memory.compare(kept, 64, image, kept, 64) == 0)
            kept += 64;
        EXPECT_EQ(memory.substr(kept), std::string(memory.size() - kept, '\xFF'))
            << strsignal(signal) << ": a page after the " << kept / 64 << " kept is neither written nor erased";
        EXPECT_GT(kept / 64, 8u) << strsignal(signal) << ": the pages written before the signal were lost";
        EXPECT_LT(kept, image.size()) << strsignal(signal) << ": the write was over before the signal";
    }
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
    // A value out of its range is refused by its own check too, once the
    // checksum says the file is as written.
    const auto resealed = [](const std::string &text) {
        return bench::SealStateText(text.substr(0, text.rfind("checksum ")));
    };
    const Case cases[] = {
        {"text", "hello\n", "not a simulated card's state file"},
        {"version", "mastertest-simcard-state 2\n", "another version"},
        {"truncated", truncated, "damaged or cut short"},
        {"levelOverDepth", overFull, "checksum does not match"},
        {"levelOverDepthResealed", resealed(overFull), "999 is out of its range 0-512"},
        {"tapStateResealed", resealed(badCell), "77 is out of its range"},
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
