// PeerHabitsTest.cpp: mastertest-cli's bus jobs where engineers bring the
// habits of i2c-tools and the kernel's at24: a failed transfer prints none
// of its reads, r0 prints nothing, an EEPROM base with block bits set is
// refused before the bus, - is a standard stream, a FIFO or a folder is no
// image; -y everywhere, i2cdetect's range and probes, i2ctransfer -v; the
// register commands in i2cget, i2cset and i2cdump's output; the output for
// scripts (JSON numbers, one object per result, run --keep-going, the card
// a session took).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/ToolFolder.h"
#include "tests/cli/ToolRun.h"

namespace {

namespace fs = std::filesystem;
using testsupport::LinesOf;
using testsupport::RunTool;

// A 24c256 at 0x50 and an LM75 at 0x48 on master 2; the default 24c02 at
// 0x50 on master 1.
const std::string kBench = "MASTERTEST_BENCH=sim:0/0a+m2:i2c=50:24c256+m2:i2c=48:lm75";

class PeerHabits : public testsupport::ToolFolder {
protected:
    // The bench with its card kept in a state file, so runs share its memory.
    std::vector<std::string> Kept() const { return {kBench + "+state=" + Path("card.state")}; }
    std::string Traced() const { return "MASTERTEST_TRACE=" + Path("trace"); }
    bool TraceHasBusCalls() const
    {
        std::ifstream file(Path("trace"));
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        return text.find("VizuvaduridEmitterFIFOWrite") != std::string::npos;
    }
};

TEST_F(PeerHabits, AFailedTransferPrintsNoneOfItsReadsAndAnEmptyReadPrintsNothing)
{
    const struct {
        std::vector<std::string> messages;
        int exit;
        std::string out;
    } cases[] = {
        {{"w2@0x50", "0x00", "0x00", "r2", "w1@0x51", "0x00"}, 3, ""}, // the read came before the refused message
        {{"w2@0x50", "0x00", "0x00", "r1", "r2@0x51"}, 3, ""},
        {{"w2@0x50", "0x00", "0x00", "r0"}, 0, ""},
        {{"w2@0x50", "0x00", "0x00", "r0", "r2"}, 0, "0xff 0xff\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args{"i2c-transfer", "-m", "2"};
        args.insert(args.end(), c.messages.begin(), c.messages.end());
        const auto result = RunTool(args, {kBench});
        EXPECT_EQ(result.exit, c.exit) << c.messages.back() << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.messages.back();
    }
}

TEST_F(PeerHabits, ARefusedAddressStopsAtOnceOnTheBus)
{
    // The waveform of the refused write: START, the address, NACK, STOP.
    const std::string vcd = Path("nack.vcd");
    EXPECT_EQ(RunTool({"i2c-transfer", "-m", "2", "w3@0x51", "0", "1", "2", "--vcd", vcd}, {kBench}).exit, 3);
    std::ifstream file(vcd);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    // 11 cells of 10 us: the last change is the STOP's at 110 us (4 quarters a cell).
    EXPECT_NE(text.find("\n#1100\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n#1200\n"), std::string::npos) << "nothing after the STOP";

    // The scan's byte-read probes (0x30-0x37, 0x50-0x5F) end at the refused
    // address too: 112 probes of 11 cells, and the byte read at 0x50 alone.
    const std::string scan = Path("scan.vcd");
    EXPECT_EQ(RunTool({"i2c-scan", "-m", "2", "--vcd", scan}, {kBench}).exit, 0);
    std::ifstream scanFile(scan);
    const std::string scanText{std::istreambuf_iterator<char>(scanFile), {}};
    const std::size_t end = scanText.rfind("\n#");
    EXPECT_EQ(scanText.substr(end), "\n#" + std::to_string((112 * 11 + 9) * 100) + "\n");
}

TEST_F(PeerHabits, AnEepromBaseWithBlockBitsSetIsRefusedBeforeTheBus)
{
    const struct {
        const char *type;
        const char *address;
        bool refused;
    } cases[] = {
        {"24c16", "0x51", true}, {"24c04", "0x53", true}, {"24c08", "0x56", true}, {"24c16", "0x74", true},
        {"24c16", "0x50", false}, {"24c16", "0x70", false}, {"24c04", "0x52", false}, {"24c02", "0x53", false},
    };
    for (const auto &c : cases) {
        fs::remove(Path("trace"));
        const auto result =
            RunTool({"eeprom", "read", Path("image.bin"), "--type", c.type, "--addr", c.address}, {"MASTERTEST_BENCH=", Traced()});
        if (c.refused) {
            EXPECT_EQ(result.exit, 2) << c.type << " " << c.address;
            EXPECT_NE(result.err.find("block"), std::string::npos) << result.err;
            EXPECT_FALSE(TraceHasBusCalls()) << c.type << " " << c.address;
        } else {
            EXPECT_NE(result.exit, 2) << c.type << " " << c.address << ": " << result.err;
        }
    }
}

TEST_F(PeerHabits, ADashIsStandardOutputOrInputAndOnlyRegularFilesAreImages)
{
    const std::string image(100, 'k');
    const auto write = RunTool({"eeprom", "write", "-"}, Kept(), image, dir_.string());
    EXPECT_EQ(write.exit, 0) << write.err;
    EXPECT_FALSE(fs::exists(dir_ / "-"));
    EXPECT_EQ(RunTool({"eeprom", "verify", "-", "--size", "100"}, Kept(), image).exit, 0);
    const auto read = RunTool({"eeprom", "read", "-", "--size", "100"}, Kept(), {}, dir_.string());
    EXPECT_EQ(read.exit, 0) << read.err;
    EXPECT_EQ(read.out, image);
    EXPECT_EQ(read.err, "24c02: 100 bytes read\n");
    EXPECT_FALSE(fs::exists(dir_ / "-"));
    // A range of the memory.
    const auto range = RunTool({"eeprom", "read", "-", "--offset", "0x60", "--size", "8"}, Kept());
    EXPECT_EQ(range.out, "kkkk\xFF\xFF\xFF\xFF");
    EXPECT_EQ(RunTool({"eeprom", "read", "-", "--offset", "250", "--size", "7"}, Kept()).exit, 2);

    // A script on standard input leaves it to the script.
    const auto script = RunTool({"run", "-"}, {"MASTERTEST_BENCH="}, "eeprom verify -\n");
    EXPECT_EQ(script.exit, 2);
    EXPECT_NE(script.err.find("standard input holds the script, so the image must come from a file"),
              std::string::npos)
        << script.err;

    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto piped = testsupport::RunProgram("/usr/bin/timeout", {{"10", MASTERTEST_CLI_PATH, "eeprom", "write", fifo},
                                                                     {"MASTERTEST_BENCH="}, {}, {}, {}, 0});
    EXPECT_EQ(piped.exit, 2);
    EXPECT_NE(piped.err.find(fifo + ": not a regular file"), std::string::npos) << piped.err;
    const auto folder = RunTool({"eeprom", "verify", dir_.string()}, {"MASTERTEST_BENCH="});
    EXPECT_EQ(folder.exit, 2);
    EXPECT_NE(folder.err.find("a folder, not an image file"), std::string::npos) << folder.err;
}

TEST_F(PeerHabits, EveryBusJobTakesI2cToolsYes)
{
    const std::vector<std::vector<std::string>> jobs = {
        {"i2c-scan", "-y"},         {"i2c-transfer", "-y", "-f", "r1@0x50"}, {"jtag-scan", "-y"},
        {"i2c-get", "-y", "0x50"},  {"i2c-set", "-y", "-f", "0x50", "0x00"}, {"i2c-dump", "-y", "-f", "0x50", "-r", "0-1"},
        {"eeprom", "-y", "read", Path("e.bin")},
    };
    for (const auto &job : jobs) {
        const auto result = RunTool(job, {"MASTERTEST_BENCH="});
        EXPECT_EQ(result.exit, 0) << job[0] << ": " << result.err;
    }
    EXPECT_EQ(RunTool({"status", "-y"}, {"MASTERTEST_BENCH="}).exit, 2) << "not a bus job";
}

TEST_F(PeerHabits, I2cScanTakesI2cdetectsRangeAndProbes)
{
    const auto range = RunTool({"i2c-scan", "-m", "2", "0x48", "0x4f"}, {kBench});
    EXPECT_EQ(range.exit, 0) << range.err;
    const auto rows = LinesOf(range.out);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[1], "00: " + std::string(48, ' '));
    EXPECT_EQ(rows[5], "40:                         48 -- -- -- -- -- -- -- ");
    EXPECT_EQ(rows[6], "50: " + std::string(48, ' '));
    const auto all = LinesOf(RunTool({"i2c-scan", "-m", "2", "-a", "-q"}, {kBench}).out);
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[1], "00: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- ");
    EXPECT_EQ(all[8], "70: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- ");
    EXPECT_EQ(RunTool({"i2c-scan", "-m", "2", "-r", "--json"}, {kBench}).out,
              "{\"command\":\"i2c-scan\",\"addresses\":[\"0x48\",\"0x50\"],\"addressValues\":[72,80],\"first\":8,"
              "\"last\":119}\n");
    const struct {
        std::vector<std::string> args;
        const char *error;
    } refused[] = {
        {{"i2c-scan", "0x03"}, "FIRST \"0x03\" out of range (0x08-0x77)"},
        {{"i2c-scan", "0x40", "0x30"}, "LAST \"0x30\" out of range (0x40-0x77)"},
        {{"i2c-scan", "-q", "-r"}, "-q or -r, not both"},
        {{"i2c-transfer", "-q", "r1@0x50"}, "i2c-transfer takes no -q or -r"},
    };
    for (const auto &c : refused) {
        const auto result = RunTool(c.args, {"MASTERTEST_BENCH="});
        EXPECT_EQ(result.exit, 2);
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    }
}

TEST_F(PeerHabits, I2cTransferVerbosePrintsEachMessageAsI2ctransferDoes)
{
    const auto result = RunTool({"i2c-transfer", "-m", "2", "-v", "w2@0x50", "0x00", "0x10", "r2", "r0"}, {kBench});
    EXPECT_EQ(result.exit, 0) << result.err;
    EXPECT_EQ(result.out, "msg 0: addr 0x50, write, len 2, buf 0x00 0x10\n"
                          "msg 1: addr 0x50, read, len 2, buf 0xff 0xff\n"
                          "msg 2: addr 0x50, read, len 0\n");
}

TEST_F(PeerHabits, RegistersAreReadWrittenAndDumpedAsI2cToolsPrintThem)
{
    const std::string script = File("registers.txt", "i2c-set 0x50 0x10 0x42\n"
                                                     "i2c-get 0x50 0x10\n"
                                                     "i2c-set 0x50 0x20 0x3412 w\n"
                                                     "i2c-get 0x50 0x20 w\n"
                                                     "i2c-set 0x50 0x30 0x41 0x42 0x00 i\n"
                                                     "i2c-get 0x50 0x30 i 3\n"
                                                     "i2c-dump 0x50 -r 0x10-0x33\n"
                                                     "i2c-dump 0x50 w -r 0x20-0x21\n");
    const auto result = RunTool({"run", script}, {"MASTERTEST_BENCH="});
    EXPECT_EQ(result.exit, 0) << result.err;
    EXPECT_EQ(LinesOf(result.out), (std::vector<std::string>{
                                       "0x42",
                                       "0x3412",
                                       "0x41 0x42 0x00",
                                       "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef",
                                       "10: 42 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff    B...............",
                                       "20: 12 34 ff ff ff ff ff ff ff ff ff ff ff ff ff ff    ?4..............",
                                       "30: 41 42 00 ff                                        AB..            ",
                                       "     0,8  1,9  2,a  3,b  4,c  5,d  6,e  7,f",
                                       "20: 3412 ff34                               ",
                                       "0 expectations held, 0 missed",
                                   }));
    // Nobody at 0x49: XX in the table; a get or set is exit status 3.
    const auto dump = RunTool({"i2c-dump", "0x49", "-r", "0x0e-0x11"}, {"MASTERTEST_BENCH="});
    EXPECT_EQ(dump.exit, 0);
    // Registers 0e-11: blanks outside the range, in the bytes and the ASCII column.
    EXPECT_EQ(LinesOf(dump.out)[1], "00: " + std::string(14 * 3, ' ') + "XX XX " + "   " + std::string(14, ' ') + "XX");
    EXPECT_EQ(LinesOf(dump.out)[2], "10: XX XX " + std::string(14 * 3, ' ') + "   " + "XX" + std::string(14, ' '));
    EXPECT_EQ(dump.err, "No size specified (using byte-data access)\n");
    EXPECT_EQ(RunTool({"i2c-get", "0x49", "0"}, {"MASTERTEST_BENCH="}).exit, 3);
    const auto set = RunTool({"--json", "i2c-set", "0x49", "0", "1"}, {"MASTERTEST_BENCH="});
    EXPECT_EQ(set.exit, 3);
    EXPECT_EQ(LinesOf(set.out).size(), 1u) << "one object with its error";
    EXPECT_NE(set.out.find("\"error\":\"i2c-set: the chip at 0x49 did not acknowledge"), std::string::npos) << set.out;

    const struct {
        std::vector<std::string> args;
        const char *error;
    } refused[] = {
        {{"i2c-get", "0x07"}, "a chip address is a number from 0x08 to 0x77 (-a: 0x00 to 0x7f)"},
        {{"i2c-get", "0x50", "0", "bp"}, "PEC is not offered"},
        {{"i2c-get", "0x50", "0", "s"}, "mode \"s\": one of b, w, c, i"},
        {{"i2c-get", "0x50", "0", "b", "4"}, "LENGTH goes with mode i"},
        {{"i2c-set", "0x50", "0", "0x100"}, "value 256 out of range (0 to 255)"},
        {{"i2c-set", "0x50", "0", "1", "2"}, "mode b writes one value, not 2"},
        {{"i2c-dump", "0x50", "-r", "0x10"}, "FIRST-LAST"},
        {{"i2c-dump", "0x50", "W", "-r", "1-4"}, "FIRST even, LAST odd"},
        {{"i2c-dump", "0x50", "-r"}, "-r needs FIRST-LAST"},
    };
    for (const auto &c : refused) {
        const auto bad = RunTool(c.args, {"MASTERTEST_BENCH="});
        EXPECT_EQ(bad.exit, 2) << c.args[0];
        EXPECT_NE(bad.err.find(c.error), std::string::npos) << bad.err;
    }
    EXPECT_EQ(RunTool({"i2c-get", "-a", "0x07"}, {"MASTERTEST_BENCH="}).exit, 3) << "-a takes it: nobody answers";

    // i2cset -r's read-back, in its words: the LM75's temperature register
    // takes no write.
    const auto matched = RunTool({"i2c-set", "-r", "-m", "2", "0x48", "0x01", "0x42"}, {kBench});
    EXPECT_EQ(matched.exit, 0);
    EXPECT_EQ(matched.out, "Value 0x42 written, readback matched\n");
    const auto differs = RunTool({"i2c-set", "-r", "-m", "2", "0x48", "0x00", "0x1234", "w"}, {kBench});
    EXPECT_EQ(differs.exit, 1);
    EXPECT_EQ(differs.out, "Warning - data mismatch - wrote 0x1234, read back 0x0019\n");
}

TEST_F(PeerHabits, JsonGivesNumbersAndOneObjectPerResult)
{
    const auto read = RunTool({"--json", "i2c-transfer", "-m", "2", "w2@0x50", "0", "0", "r2", "r0"}, {kBench});
    EXPECT_EQ(read.out, "{\"command\":\"i2c-transfer\",\"reads\":[[255,255],[]]}\n");
    EXPECT_EQ(RunTool({"eeprom", "write", File("a.bin", "abc")}, Kept()).exit, 0);
    const auto verify = RunTool({"--json", "eeprom", "verify", File("b.bin", "abd")}, Kept());
    EXPECT_EQ(verify.exit, 1);
    EXPECT_EQ(LinesOf(verify.out).size(), 1u) << verify.out;
    EXPECT_NE(verify.out.find("\"address\":\"0x50\",\"addressValue\":80,\"offset\":0,\"bytes\":3,\"verified\":false,"
                              "\"firstDifference\":\"0x0002\",\"firstDifferenceOffset\":2,\"expected\":100,\"actual\":99,"
                              "\"error\":\"eeprom verify: the EEPROM differs"),
              std::string::npos)
        << verify.out;
    EXPECT_NE(verify.out.find("\"exit\":1}"), std::string::npos);
}

TEST_F(PeerHabits, RunKeepGoingReportsEveryMissedExpectation)
{
    const std::string script = File("checks.txt", "expect status 00\n"
                                                  "expect status 11\n"
                                                  "i2c-get 0x49\n"
                                                  "expect status 22\n"
                                                  "expect status 00\n");
    const auto stopped = RunTool({"run", script}, {"MASTERTEST_BENCH="});
    EXPECT_EQ(stopped.exit, 1);
    EXPECT_EQ(LinesOf(stopped.out).back(), "1 expectation held, 1 missed; stopped at line 2");
    const auto all = RunTool({"run", "--keep-going", script}, {"MASTERTEST_BENCH="});
    EXPECT_EQ(all.exit, 1);
    EXPECT_EQ(LinesOf(all.out).back(), "2 expectations held, 2 missed; failed at line 2, 3, 4");
    const auto json = RunTool({"--json", "run", "--keep-going", script}, {"MASTERTEST_BENCH="});
    EXPECT_NE(LinesOf(json.out).back().find("\"held\":2,\"missed\":2,\"failedLines\":[2,3,4]"), std::string::npos)
        << json.out;
}

TEST_F(PeerHabits, WithSeveralCardsTheToolSaysWhichItTook)
{
    const std::vector<std::string> two{"MASTERTEST_BENCH=sim:0/0a,0/0c"};
    const auto taken = RunTool({"status"}, two);
    EXPECT_EQ(taken.exit, 0);
    EXPECT_EQ(taken.out, "00\n");
    EXPECT_EQ(taken.err, "mastertest-cli: 2 cards found: using 00:0c.0, the last found (as the console selects); "
                         "-s BB:SS picks another (mastertest-cli list shows them)\n");
    EXPECT_EQ(RunTool({"status", "-s", "0a"}, two).err, "");
    EXPECT_EQ(RunTool({"status"}, {"MASTERTEST_BENCH="}).err, "");
}

} // namespace
