// CliTest.cpp: mastertest-cli as a shell runs it, on the simulated bench:
// what each command prints and calls, the write loop's counts and texts,
// scripts that stop at a missed expectation and end with their summary,
// bad input, which gets one line on standard error and exit status 2, the
// JSON error objects, and an output or a trace that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/ToolFolder.h"
#include "tests/cli/ToolRun.h"
#include "tests/rules/CardPositionTable.h"

namespace {

namespace fs = std::filesystem;
using testsupport::LinesOf;
using testsupport::RunTool;

// The last line of a text, "" for none.
std::string LastLine(const std::string &text)
{
    const auto lines = LinesOf(text);
    return lines.empty() ? std::string() : lines.back();
}

// The tool run by sh with `shell` before it: a redirection, a ulimit.
testsupport::ToolResult RunInShell(const std::string &shell, const std::vector<std::string> &args,
                                   const std::vector<std::string> &env = {})
{
    // sh gives the first word after the -c text to $0 and the rest to "$@", so the tool's path and
    // its arguments pass through without being split or expanded. exec puts the tool in the
    // shell's place: it inherits the redirection or limit, and its exit status is the one the test
    // sees.
    std::vector<std::string> words{"-c", shell + "; exec \"$0\" \"$@\"", MASTERTEST_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    return testsupport::RunProgram("/bin/sh", {words, env, {}, {}, {}, 0});
}

class Cli : public testsupport::ToolFolder {
protected:
    void SetUp() override
    {
        ToolFolder::SetUp();
        trace_ = Path("trace");
    }
    // The functions the tool called, in order, from its trace.
    std::vector<std::string> Calls() const
    {
        std::ifstream file(trace_);
        std::vector<std::string> calls;
        for (std::string line; std::getline(file, line);) {
            const std::size_t name = line.find(' ') + 1;
            calls.push_back(line.substr(name, line.find('(') - name));
        }
        return calls;
    }
    std::size_t CountOf(const std::string &function) const
    {
        const auto calls = Calls();
        return std::size_t(std::count(calls.begin(), calls.end(), function));
    }
    std::vector<std::string> Traced() const { return {"MASTERTEST_TRACE=" + trace_}; }

    std::string trace_;
};

TEST_F(Cli, BadInputGetsOneLineAndExitStatusTwo)
{
    const std::string script = File("bad.txt", "status\n# fine so far\nfrobnicate 12\n");
    const std::string notWords = File("frame.txt", "DA010001\n00000000\nzz\n");
    std::string manyWords;
    for (int i = 0; i < 257; ++i)
        manyWords += "0\n";
    const std::string tooLong = File("long.txt", manyWords);
    const std::string empty = File("empty.txt", "");
    const struct {
        std::vector<std::string> args;
        std::string says;
        std::string input = {}; // standard input
    } rows[] = {
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{}, "no command given"},
        {{"i2c", "A0", "ZZ"}, "i2c: \"ZZ\" is not a hexadecimal byte (00 to FF)"},
        {{"i2c", "A0", "12x"}, "i2c: \"12x\" is not a hexadecimal byte"},
        {{"tdi", "1FF"}, "tdi: \"1FF\" is not a hexadecimal byte"},
        {{"ctrl", "100"}, "ctrl: \"100\" is not a control value"},
        {{"ctrl"}, "ctrl: missing operand"},
        {{"i2c-read", "112"}, "i2c-read: \"112\" is not a byte count from 0 to 111"},
        {{"i2c-read", "-1"}, "i2c-read: \"-1\" is not a byte count"},
        {{"write", "f", "--loops", "0"}, "--loops takes a decimal count from 1 to 1000000, not \"0\""},
        {{"write", "f", "--ms", "5001"}, "--ms takes a decimal count from 1 to 5000, not \"5001\""},
        {{"write", "f", "--ms"}, "--ms takes a decimal count from 1 to 5000"},
        {{"status", "--send"}, "status takes no --send"},
        {{"read", "--frob"}, "unknown option \"--frob\""},
        {{"expect", "read", "1C0000A0", "xyz"}, "expect read: \"xyz\" is not a hexadecimal word"},
        {{"expect", "later"}, "expect \"later\": expect read or expect status"},
        {{"-s", "0:20", "status"}, "-s \"0:20\": a card position is BB:SS"},
        {{"-s", "0001:00:0a.0", "status"}, "-s \"0001:00:0a.0\": the console's cards are in PCI domain 0000"},
        {{"-m", "5", "status"}, "-m takes a master number from 1 to 4, not \"5\""},
        {{"ctrl", "0x"}, "ctrl: \"0x\" is not a control value"},
        {{"expect", "status", "0x"}, "expect status: \"0x\" is not a hexadecimal word"},
        {{"write", (dir_ / "missing.txt").string()}, "missing.txt: cannot open: No such file or directory"},
        {{"write", dir_.string()}, ": Is a directory"},
        {{"write", notWords}, "line 3, column 1: \"zz\" is not a hexadecimal number"},
        {{"write", tooLong}, "long.txt: 257 words; a frame holds 256"},
        {{"write", empty}, "empty.txt: no words; a frame of 1 to 256 words is needed"},
        {{"run", (dir_ / "missing.txt").string()}, "run: " + (dir_ / "missing.txt").string() + ": No such file"},
        {{"run", script}, "bad.txt:3: unknown command \"frobnicate\""},
        {{"run", dir_.string()}, ": Is a directory"},
        {{"run", "/dev/zero"}, "run: /dev/zero: not a regular file"},
        {{"run", File("blob.txt", std::string(5000, 'a'))}, "blob.txt:1: a line of more than 4096 characters"},
        {{"run", "-"}, "standard input:1: write -: standard input holds the script", "write -\n"},
        {{"run", File("nested.txt", "status\nrun other.txt\n")}, "nested.txt:2: a script cannot run another script"},
        {{"run", File("help.txt", "read --help\n")}, "help.txt:1: --help and --version are no script command"},
    };
    std::vector<std::string> bytes{"i2c"};
    for (int i = 0; i < 51; ++i)
        bytes.push_back("00");
    auto check = [&](const std::vector<std::string> &args, const std::string &says, const std::string &input) {
        const auto result = RunTool(args, Traced(), input);
        EXPECT_EQ(result.exit, 2) << says;
        EXPECT_EQ(result.out, "") << says;
        const auto lines = LinesOf(result.err);
        ASSERT_EQ(lines.size(), 1u) << result.err;
        EXPECT_EQ(lines[0].rfind("mastertest-cli: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(says), std::string::npos) << lines[0];
    };
    for (const auto &row : rows)
        check(row.args, row.says, row.input);
    check(bytes, "i2c: 51 bytes, a byte list holds 50", {});
    // A script that does not read is refused before any of its lines runs.
    EXPECT_EQ(CountOf("VizuvaduridStatusRead"), 0u);
}

TEST_F(Cli, AWrongExpectationStopsTheScriptAtItsLineWithExitStatusOne)
{
    const std::string script = File("wrong.txt", "i2c A0 00 12 34 --send\n"
                                                 "expect status 401\n"
                                                 "\n"
                                                 "expect read 1C0000A0 1C000000 1C000099 1C000034 empty\n"
                                                 "ctrl 01\n");
    // Words are counted from 0, so 1C000012, the third one read, is word 2. The read always shows
    // 32 words: four from the frame and 28 empty ones.
    const auto result = RunTool({"run", script}, Traced());
    EXPECT_EQ(result.exit, 1);
    EXPECT_EQ(LinesOf(result.err),
              std::vector<std::string>{"mastertest-cli: " + script +
                                       ":4: expect read: word 2 is 1C000012, expected 1C000099; the read: 1C0000A0 "
                                       "A0 ACK, 1C000000 00 ACK, 1C000012 12 ACK, 1C000034 34 ACK, FFFFFFFF x 28 "
                                       "empty"});
    EXPECT_EQ(CountOf("VizuvaduridCtrlWrite"), 0u); // nothing after the mismatch runs

    // This run starts on a bench of its own, so the status is 00 again and not the 401 that the
    // script saw. Outside a script the message has no file name and no line.
    const auto status = RunTool({"expect", "status", "401"});
    EXPECT_EQ(status.exit, 1);
    EXPECT_EQ(status.err, "mastertest-cli: expect status: 00, expected 401 (00: no flag, receiver 0 words, "
                          "emitter 0 words)\n");
    // "empty" checks every word after the ones given.
    const auto rest = RunTool({"run", File("rest.txt", "i2c A0 --send\nexpect read 1C0000A0\n"
                                                       "i2c A0 00 --send\nexpect read 1C0000A0 empty\n")});
    // The second frame sends two bytes but the expectation gives one word, so word 1 is the first
    // that is not empty.
    EXPECT_EQ(rest.exit, 1);
    EXPECT_NE(rest.err.find("rest.txt:4: expect read: word 1 is 1C000000, expected FFFFFFFF (empty)"),
              std::string::npos)
        << rest.err;
}

TEST_F(Cli, CommandsPrintWhatTheConsoleShows)
{
    const struct {
        std::vector<std::string> args;
        std::string out;
    } rows[] = {
        {{"status"}, "00\n"},
        {{"status", "-d"}, "00: no flag, receiver 0 words, emitter 0 words\n"},
        {{"read", "-d"}, "FFFFFFFF x 32 empty\n"},
        {{"i2c", "A0"}, "DA010003\n00000001\n41404180\n40404040\n00C04D40\n"},
        {{"i2c"}, "DA010001\n00000000\n0000C080\n"},
        {{"tms", "2F", "-d"},
         "DA040002\n00010101\n43434343\n41414341\nwords 0-3: JTAG TMS, 1 byte: TMS 2F=11110100, TDI 1; length "
         "patch 0x10100\n"},
        {{"--json", "status", "-d"},
         "{\"command\":\"status\",\"status\":\"00\",\"value\":0,\"flags\":[],\"receiverLevel\":0,\"emitterLevel\":0,"
         "\"decoded\":\"00: no flag, receiver 0 words, emitter 0 words\"}\n"},
        {{"i2c", "A0", "00", "--json"},
         "{\"command\":\"i2c\",\"bytes\":[\"A0\",\"00\"],\"words\":[\"DA010005\",\"00000102\",\"41404180\","
         "\"40404040\",\"40404D40\",\"40404040\",\"C04D4040\"],\"wordsPerBuffer\":7,\"sent\":false}\n"},
        {{"list"}, "00:0a.0 10b5:9030 opened (selected)\n"},
        {{"--version"}, "mastertest-cli 1.0.0\n"},
    };
    for (const auto &row : rows) {
        const auto result = RunTool(row.args);
        EXPECT_EQ(result.exit, 0) << row.out << result.err;
        EXPECT_EQ(result.out, row.out);
        EXPECT_EQ(result.err, "");
    }
    const auto read = RunTool({"read"});
    EXPECT_EQ(LinesOf(read.out), std::vector<std::string>(32, "FFFFFFFF"));
}

TEST_F(Cli, ListShowsEveryCardFoundAndWhichAreOpen)
{
    // Five cards are 9030s, the sixth is a 9050 and is not listed. The one marked "!open" still
    // counts among the first four: 00:0a, 00:0b, 01:01 and 01:02 are tried, so 02:1f stays closed
    // although only three cards are open.
    const std::vector<std::string> bench{"MASTERTEST_BENCH=sim:0/0a,0/0b!open,1/01,1/02,2/1f,3/05@10b5:9050"};
    const auto result = RunTool({"list"}, bench);
    EXPECT_EQ(result.exit, 0);
    EXPECT_EQ(LinesOf(result.out), (std::vector<std::string>{
                                       "00:0a.0 10b5:9030 opened",
                                       "00:0b.0 10b5:9030 not opened: 0x204 (the card refused to open)",
                                       "01:01.0 10b5:9030 opened",
                                       "01:02.0 10b5:9030 opened",
                                       "02:1f.0 10b5:9030 not opened: only the first 4 cards found are opened "
                                       "(selected)",
                                   }));
    // The default card is the last found, as in the console; -s picks another.
    const auto fifth = RunTool({"status"}, bench);
    EXPECT_EQ(fifth.exit, 3);
    EXPECT_EQ(fifth.err, "mastertest-cli: card 02:1f.0 is not open: only the first 4 cards found are opened\n");
    const auto failed = RunTool({"-s", "00:0b.0", "read"}, bench);
    EXPECT_EQ(failed.exit, 3);
    EXPECT_EQ(failed.err, "mastertest-cli: card 00:0b.0 is not open: 0x204 (the card refused to open)\n");
    // Leading zeros and the function may be left out of a position: 1:2 is card 01:02.0.
    EXPECT_EQ(RunTool({"-s", "1:2", "status"}, bench).out, "00\n");
    EXPECT_EQ(RunTool({"list"}, {"MASTERTEST_BENCH=sim:"}).out, "");
    // With no card, list just prints nothing, while a command that needs a card ends with status
    // 3.
    EXPECT_EQ(RunTool({"status"}, {"MASTERTEST_BENCH=sim:"}).exit, 3);
}

TEST_F(Cli, WriteLoopMakesOneWriteALoopAndEndsWithTheConsoleText)
{
    const std::string frame = File("frame.txt", "DA010003\n00000001\n41404180\n40404040\n00C04D40\n");
    const auto result = RunTool({"write", frame, "--loops", "3", "--ms", "1", "--reset-each"}, Traced());
    EXPECT_EQ(result.exit, 0) << result.err;
    EXPECT_EQ(result.out, "Cycle completed   (Reset button)\n");
    EXPECT_EQ(result.err, ""); // no progress line off a terminal
    auto calls = Calls();
    // Cuts off the start-up calls ahead of the first reset. What is left must be three pairs with
    // the reset before the write; if there were no reset at all, the list would be empty and the
    // comparison would fail.
    calls.erase(calls.begin(), std::find(calls.begin(), calls.end(), "PlxPciBoardReset"));
    EXPECT_EQ(calls, (std::vector<std::string>{"PlxPciBoardReset", "VizuvaduridEmitterFIFOWrite", "PlxPciBoardReset",
                                               "VizuvaduridEmitterFIFOWrite", "PlxPciBoardReset",
                                               "VizuvaduridEmitterFIFOWrite"}));

    // Words on standard input, several a line, as a frame file may hold them.
    fs::remove(trace_);
    // Line breaks do not matter to a frame: two words on the first line and three on the second
    // make the 5 of wordsPerBuffer.
    const auto piped = RunTool({"write", "-", "--ms", "1", "--loops", "2", "--json"}, Traced(),
                               "DA010003 00000001\n41404180 40404040 00C04D40\n");
    EXPECT_EQ(piped.exit, 0) << piped.err;
    EXPECT_EQ(piped.out, "{\"command\":\"write\",\"card\":\"00:0a.0\",\"wordsPerBuffer\":5,\"loops\":2,"
                         "\"msPerLoop\":1,\"completed\":2,\"failedCalls\":0,\"text\":\"Cycle completed   (Reset "
                         "button)\"}\n");
    EXPECT_EQ(CountOf("VizuvaduridEmitterFIFOWrite"), 2u);
}

TEST_F(Cli, OnATerminalTheLoopShowsItsProgressAndTakesItOffAtTheEnd)
{
    // script(1) runs the tool on a terminal of its own and copies what it
    // showed there.
    const std::string frame = File("frame.txt", "DA010001 00000000 0000C080\n");
    // script takes the command as one string and hands it to a shell, which is why it is joined
    // here and not passed as words. Its -e option passes on the tool's exit status, and the
    // transcript goes to /dev/null, as the output is checked instead.
    const std::string command = std::string(MASTERTEST_CLI_PATH) + " write " + frame + " --loops 300 --ms 1";
    const auto result = testsupport::RunProgram("/usr/bin/script", {{"-qec", command, "/dev/null"}, {}, {}, {}, {}, 0});
    EXPECT_EQ(result.exit, 0) << result.err;
    EXPECT_EQ(result.out.rfind("\rloop 1 of 300", 0), 0u) << result.out;
    // A progress text starts with a carriage return and so overwrites the one before. The escape
    // sequence \033[K then clears the rest of the line, so that nothing of "loop 300 of 300" stays
    // behind the final text. The terminal turns the line break into \r\n.
    EXPECT_NE(result.out.find("\rloop 300 of 300\r\033[KCycle completed   (Reset button)\r\n"), std::string::npos)
        << result.out;
}

TEST_F(Cli, WritesTheFifoRefusesAreCountedAndTheRunGoesOnAsInTheConsole)
{
    // HOLD keeps the 12-word frames in the emitter FIFO: 42 fit in its 512
    // words, the last 8 writes are refused.
    const std::string frame = File("frame.txt", RunTool({"i2c", "A0", "00", "12", "34"}).out);
    // 42 frames take 504 words and leave 8 free, too few for another 12, so 50 - 42 = 8 writes
    // fail. The failures do not end the loop; they turn into exit status 3 once it is over.
    const auto result =
        RunTool({"run", File("hold.txt", "ctrl 02\nwrite " + frame + " --loops 50 --ms 1\nstatus\n")}, Traced());
    EXPECT_EQ(result.exit, 3);
    EXPECT_EQ(result.out, "Cycle completed   (Reset button)\n0 expectations held, 0 missed; stopped at line 2\n");
    EXPECT_NE(result.err.find("hold.txt:2: 8 device call(s) of the run failed, the first "
                              "VizuvaduridEmitterFIFOWrite: 0x209 (the emitter FIFO could not take every word)"),
              std::string::npos)
        << result.err;
    // The trace counts the refused writes as well, which shows that the loop went on to its last
    // round.
    EXPECT_EQ(CountOf("VizuvaduridEmitterFIFOWrite"), 50u);
    EXPECT_EQ(CountOf("VizuvaduridStatusRead"), 0u); // the script stops at the failed line
}

TEST_F(Cli, CtrlCStopsTheLoopWithTheConsoleInterruptText)
{
    const std::string frame = File("frame.txt", "DA010001 00000000 0000C080\n");
    // A million loops of 2 ms would take 2000 seconds, so this run can end in time only through
    // the interrupt.
    const auto result = RunTool({"write", frame, "--loops", "1000000", "--ms", "2"}, Traced(), {}, {}, 300);
    // 130 is the shell's custom for a program ended by Ctrl+C: 128 plus 2, the number of SIGINT.
    EXPECT_EQ(result.exit, 130) << result.err;
    // How many loops get done depends on timing, so the expected text is built from the number of
    // writes in the trace.
    const std::size_t writes = CountOf("VizuvaduridEmitterFIFOWrite");
    // Without this an interrupt that came before the first write would pass with "0 loop(s)".
    EXPECT_GT(writes, 0u);
    EXPECT_EQ(result.out, "Interrupt : " + std::to_string(writes) + " loop(s) completed.\n");
}

TEST_F(Cli, HelpOfTheToolAndOfEveryCommand)
{
    const auto help = RunTool({"--help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_EQ(help.out.rfind("Usage: mastertest-cli [-s BB:SS] [-m N] [--json] COMMAND", 0), 0u);
    EXPECT_NE(help.out.find("MASTERTEST_BENCH"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status: 0 done"), std::string::npos);
    // "expect" is missing here because it has no help as a single word; its two forms are looked
    // up in the manual below, and the help of "expect read" is checked at the end.
    for (const char *verb : {"list", "reset", "status", "read", "ctrl", "write", "i2c", "i2c-read", "tdi", "tms",
                             "run", "i2c-scan", "i2c-transfer", "eeprom", "jtag-scan"}) {
        const auto result = RunTool({verb, "--help"});
        EXPECT_EQ(result.exit, 0) << verb;
        EXPECT_EQ(result.out.rfind(std::string("Usage: mastertest-cli [-s BB:SS] [--json] ") + verb, 0), 0u)
            << result.out;
        // The line break and the two blanks pin the match to an entry of the command list; the
        // bare name could also turn up inside another text.
        EXPECT_NE(help.out.find(std::string("\n  ") + verb), std::string::npos) << verb << " missing from --help";
    }
    // The manual page tells of every command and of the exit status.
    std::ifstream page(std::string(MASTERTEST_SOURCE_DIR) + "/docs/mastertest-cli.md");
    std::stringstream manual;
    manual << page.rdbuf();
    // The name has to stand between double asterisks, as the page prints its entries, so a mention
    // of "read" in a sentence does not count.
    for (const char *verb : {"list", "reset", "status", "read", "ctrl", "write", "i2c", "i2c-read", "tdi", "tms",
                             "run", "expect read", "expect status", "--json", "--loops", "--ms", "--reset-each",
                             "--buffer", "--send", "i2c-scan", "i2c-transfer", "eeprom", "jtag-scan", "--vcd",
                             "--junit", "--clock", "--type", "--addr"})
        EXPECT_NE(manual.str().find(std::string("**") + verb + "**"), std::string::npos) << verb;
    EXPECT_NE(manual.str().find("**130**\n: a write loop stopped by Ctrl+C"), std::string::npos);
    EXPECT_EQ(RunTool({"expect", "read", "--help"}).out.rfind("Usage: mastertest-cli [-s BB:SS] [--json] expect "
                                                              "read WORD... [empty]",
                                                              0),
              0u);
}

TEST_F(Cli, ACardNotThereIsExitStatusThreeAndListShowsTheCardNamed)
{
    const std::vector<std::string> bench{"MASTERTEST_BENCH=sim:0/0a,1/02"};
    const std::string absent = "-s 01:03.0: no card there (found: 00:0a.0, 01:02.0)";
    const std::string script = File("absent.txt", "status\n-s 01:03 read\n");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } rows[] = {
        {{"-s", "01:03", "status"}, absent},
        {{"list", "-s", "1:3"}, absent},
        // Line 1 takes the last card found, and says so once.
        {{"run", script}, "2 cards found: using 01:02.0, the last found (as the console selects); -s BB:SS picks "
                          "another (mastertest-cli list shows them)\nmastertest-cli: " + script + ":2: " + absent},
    };
    for (const auto &row : rows) {
        const auto result = RunTool(row.args, bench);
        EXPECT_EQ(result.exit, 3) << row.err;
        EXPECT_EQ(result.err, "mastertest-cli: " + row.err + "\n");
    }
    EXPECT_EQ(RunTool({"list", "-s", "1:2"}, bench).out, "01:02.0 10b5:9030 opened (selected)\n");
    EXPECT_EQ(RunTool({"list", "-s", "0000:00:0a.0"}, bench).out, "00:0a.0 10b5:9030 opened (selected)\n");
}

// Every form of the table the faces share selects its card, or is refused
// as bad usage in the grammar's words; a position outside the scan names
// itself as printed.
TEST_F(Cli, SelectsTheCardOfEveryPositionOfTheSharedTable)
{
    const std::vector<std::string> bench{"MASTERTEST_BENCH=sim:0/0,0/0a,0/1f,1/03,3/05"};
    const std::map<std::string, std::string> why{
        {"malformed", "a card position is BB:SS in hexadecimal (bus 00-FF, slot 00-1F), as lspci writes and takes "
                      "it: 0a, 00:0a, 00:0a.0 or 0000:00:0a.0"},
        {"domain", "the console's cards are in PCI domain 0000, the only one its scan looks at"},
        {"function", "a card is function 0 of its slot, the only one the console's scan looks at"}};
    for (const auto &row : positions::ReadTable(MASTERTEST_SOURCE_DIR "/tests/rules/card-positions.txt")) {
        const auto result = RunTool({"list", "-s", row.word}, bench);
        if (positions::Refused(row)) {
            EXPECT_EQ(result.exit, 2) << '"' << row.word << '"';
            EXPECT_EQ(result.err, "mastertest-cli: -s \"" + row.word + "\": " + why.at(row.gives) + "\n");
        } else if (row.gives == "ff:1f.0") { // beyond the buses the console scans
            EXPECT_EQ(result.exit, 3) << row.word;
            EXPECT_NE(result.err.find("-s ff:1f.0: no card there"), std::string::npos) << row.word << ": " << result.err;
        } else {
            EXPECT_EQ(result.exit, 0) << row.word << ": " << result.err;
            const auto lines = LinesOf(result.out);
            const auto selected = std::find_if(lines.begin(), lines.end(), [](const std::string &line) {
                return line.ends_with("(selected)");
            });
            ASSERT_NE(selected, lines.end()) << row.word << ": " << result.out;
            EXPECT_EQ(selected->substr(0, 7), row.gives) << row.word;
        }
    }
}

TEST_F(Cli, RunEndsWithASummaryAndTakesItsScriptFromStandardInput)
{
    const std::string held = "i2c A0 00 12 34 --send\n"
                             "expect status 401\n"
                             "expect read 1C0000A0 1C000000 1C000012 1C000034 empty\n"
                             "expect status 1\n";
    const auto fromFile = RunTool({"run", File("held.txt", held)});
    EXPECT_EQ(fromFile.exit, 0) << fromFile.err;
    EXPECT_EQ(LastLine(fromFile.out), "3 expectations held, 0 missed");
    const auto fromInput = RunTool({"run", "-"}, {}, held);
    EXPECT_EQ(fromInput.exit, 0) << fromInput.err;
    EXPECT_EQ(fromInput.out, fromFile.out);

    const auto missed = RunTool({"run", "-"}, {}, "i2c A0 --send\nexpect status 101\nexpect status 0\nstatus\n");
    EXPECT_EQ(missed.exit, 1);
    EXPECT_EQ(LastLine(missed.out), "1 expectation held, 1 missed; stopped at line 3");
    EXPECT_EQ(missed.err, "mastertest-cli: standard input:3: expect status: 101, expected 00 (101: ACK, receiver 1 "
                          "words, emitter 0 words)\n");

    // In JSON a missed expectation is one object: what it expected, what
    // was read, its line, its error and exit status; the summary follows it.
    const std::string script = File("missed.txt", "i2c A0 --send\nexpect status 0\n");
    const auto json = RunTool({"--json", "run", script});
    EXPECT_EQ(json.exit, 1);
    const auto lines = LinesOf(json.out);
    ASSERT_EQ(lines.size(), 3u) << json.out;
    EXPECT_EQ(lines[1], "{\"command\":\"expect status\",\"line\":2,\"expected\":\"00\",\"held\":false,"
                        "\"status\":\"101\",\"value\":257,\"error\":\"" + script + ":2: expect status: 101, expected 00 "
                        "(101: ACK, receiver 1 words, emitter 0 words)\",\"exit\":1}");
    EXPECT_EQ(lines[2], "{\"command\":\"run\",\"held\":0,\"missed\":1,\"stoppedAt\":2}");
    const auto read = RunTool({"--json", "run", File("read.txt", "expect read 1C0000A0 empty\n")});
    EXPECT_EQ(read.out.rfind("{\"command\":\"expect read\",\"line\":1,\"expected\":"
                                              "[\"1C0000A0\"],\"expectedEmpty\":true,\"held\":false,\"words\":"
                                              "[\"FFFFFFFF\",",
                                              0),
              0u)
        << read.out;
}

TEST_F(Cli, WithJsonEveryErrorIsAlsoAJsonObjectOnStandardOutput)
{
    const std::string missing = (dir_ / "missing.txt").string();
    const std::string bad = File("bad.txt", "status\nfrobnicate\n");
    const struct {
        std::vector<std::string> args;
        int exit;
        std::string object; // the last line of standard output
    } rows[] = {
        {{"--json", "frobnicate"},
         2,
         R"j({"error":"unknown command \"frobnicate\" (mastertest-cli --help lists them)","exit":2})j"},
        {{"status", "-m", "7", "--json"}, 2, R"j({"error":"-m takes a master number from 1 to 4, not \"7\"","exit":2})j"},
        {{"write", missing, "--json"}, 2,
         R"j({"error":"write: )j" + missing + R"j(: cannot open: No such file or directory","exit":2})j"},
        {{"--json", "-s", "01:03", "status"}, 3, R"j({"error":"-s 01:03.0: no card there (found: 00:0a.0)","exit":3})j"},
        {{"--json", "expect", "status", "401"},
         1,
         R"j({"command":"expect status","expected":"401","held":false,"status":"00","value":0,"error":"expect status: 00, expected 401 (00: no flag, receiver 0 words, emitter 0 words)","exit":1})j"},
        {{"--json", "run", missing}, 2, R"j({"error":"run: )j" + missing + R"j(: No such file or directory","exit":2})j"},
        {{"--json", "run", bad},
         2,
         R"j({"error":")j" + bad + R"j(:2: unknown command \"frobnicate\" (mastertest-cli --help lists them)","exit":2,"line":2})j"},
    };
    for (const auto &row : rows) {
        const auto result = RunTool(row.args);
        EXPECT_EQ(result.exit, row.exit) << row.object;
        EXPECT_EQ(LastLine(result.out), row.object);
        EXPECT_EQ(LinesOf(result.err).size(), 1u) << result.err; // the error line stays
    }
}

// A refused device call's error object names the call and its status
// (its text and code) beside the line standard error has; a failure of
// the bus alone carries its line only. A self-test step that a refused
// call failed names them the same way.
TEST_F(Cli, WithJsonARefusedCallIsNamedWithItsStatus)
{
    const std::string refused = R"j("call":"PlxPciBoardReset","status":"0x208 (the operating system refused the access)","statusValue":520)j";
    const struct {
        std::vector<std::string> args;
        int exit;
        std::string object; // the first line of standard output
        std::string err;    // the first line of standard error
    } rows[] = {
        {{"--json", "reset"},
         3,
         R"j({"error":"PlxPciBoardReset: 0x208 (the operating system refused the access)",)j" + refused + R"j(,"exit":3})j",
         "mastertest-cli: PlxPciBoardReset: 0x208 (the operating system refused the access)"},
        {{"--json", "selftest"},
         1,
         R"j({"command":"selftest","card":"00:0a.0","step":"reset","verdict":"fail","found":"PlxPciBoardReset answers the operating system refused the access","fix":"see mastertest-cli probe",)j" +
             refused + "}",
         ""},
    };
    for (const auto &row : rows) {
        const auto result = RunTool(row.args, {"MASTERTEST_BENCH=sim:0/0a!reset"});
        EXPECT_EQ(result.exit, row.exit) << result.err;
        EXPECT_EQ(LinesOf(result.out).at(0), row.object);
        if (!row.err.empty()) {
            EXPECT_EQ(LinesOf(result.err).back(), row.err);
        }
    }
}

// The library would end the process at its first call, before the tool
// could say anything in its own form: the tool asks first.
TEST_F(Cli, AMalformedBenchIsBadUsageWithItsJsonObject)
{
    const std::vector<std::string> bogus{"MASTERTEST_BENCH=bogus"};
    const auto json = RunTool({"--json", "list"}, bogus);
    EXPECT_EQ(json.exit, 2);
    EXPECT_EQ(json.out, R"j({"error":"MASTERTEST_BENCH=\"bogus\": unknown bench \"bogus\"","exit":2})j"
                        "\n");
    // Only the beginning is compared here, as the list of accepted values follows it.
    EXPECT_EQ(json.err.rfind("mastertest-cli: MASTERTEST_BENCH=\"bogus\": unknown bench \"bogus\"\nAccepted values:\n", 0),
              0u)
        << json.err;
    const auto plain = RunTool({"status"}, bogus);
    EXPECT_EQ(plain.exit, 2);
    EXPECT_EQ(plain.out, "");
    // Standard error is the same with and without --json; the option only adds the object on
    // standard output.
    EXPECT_EQ(plain.err, json.err);
}

TEST_F(Cli, AnOutputThatCannotBeWrittenFailsWithExitStatusFour)
{
    const std::string script = File("status.txt", "status\n");
    // The shell part spoils standard output before the tool starts. /dev/full can be opened but
    // fails each write for lack of space, while >&- closes descriptor 1, so that writing to it is
    // an error by itself.
    const struct {
        std::string shell;
        std::vector<std::string> args;
        std::string reason;
    } rows[] = {
        {"exec >/dev/full", {"--help"}, "No space left on device"},
        {"exec >&-", {"--version"}, "Bad file descriptor"},
        {"exec >/dev/full", {"status"}, "No space left on device"},
        {"exec >&-", {"--json", "list"}, "Bad file descriptor"},
        {"exec >/dev/full", {"run", script}, "No space left on device"},
        {"exec >/dev/full", {"--json", "expect", "status", "401"}, "No space left on device"}, // outweighs the miss
    };
    // The rows cover plain text, JSON and a script, since each of them has to notice the failed
    // write and put status 4 in place of its own.
    for (const auto &row : rows) {
        const auto result = RunInShell(row.shell, row.args, Traced());
        EXPECT_EQ(result.exit, 4) << row.shell << " " << row.args[0];
        EXPECT_NE(result.err.find("mastertest-cli: standard output could not be written: " + row.reason),
                  std::string::npos)
            << result.err;
    }
    // With standard output closed, no file the tool opens (its trace)
    // takes its place and receives the output.
    std::ifstream trace(trace_);
    std::stringstream traced;
    traced << trace.rdbuf();
    // A newly opened file gets the lowest free descriptor, which is 1 once standard output is
    // closed, so output could land in the trace. The two searches look for what these runs print:
    // the JSON member "command" and the name in front of the version.
    EXPECT_EQ(traced.str().find("\"command\""), std::string::npos);
    EXPECT_EQ(traced.str().find("mastertest-cli "), std::string::npos);
}

TEST_F(Cli, ATraceStoppedByTheFileSizeLimitLeavesTheLoopRunning)
{
    const std::string frame = File("frame.txt", "DA010001 00000000 0000C080\n");
    // A write beyond the file size limit raises SIGXFSZ, which ends a process by default. Exit
    // status 0 and the final text show that the loop went on to its end.
    const auto result = RunInShell("ulimit -f 8", {"write", frame, "--loops", "300", "--ms", "1"}, Traced());
    EXPECT_EQ(result.exit, 0) << result.err;
    EXPECT_EQ(result.out, "Cycle completed   (Reset button)\n");
    // Shells count this limit in blocks of 512 or of 1024 bytes, so the check uses the larger one:
    // 8 x 1024 = 8192 bytes at most.
    EXPECT_LE(fs::file_size(trace_), 8u * 1024u);
}

TEST_F(Cli, RunRefusesAFifoInsteadOfWaitingForAWriter)
{
    const std::string fifo = (dir_ / "fifo").string();
    // No process opens the other end, so an ordinary open for reading would wait here without end.
    // The tool has to look at the kind of file first.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // timeout(1) ends a run that would wait for a writer with status 124.
    const auto result = testsupport::RunProgram("/usr/bin/timeout", {{"10", MASTERTEST_CLI_PATH, "run", fifo}, {}, {}, {}, {}, 0});
    EXPECT_EQ(result.exit, 2);
    EXPECT_EQ(result.err, "mastertest-cli: run: " + fifo + ": not a regular file (a script is a file, or standard "
                          "input with -)\n");
}

} // namespace

namespace {

// The bench of the bus jobs: a 24c256 at 0x50, an LM75 at 0x48 and three
// TAPs on master 2.
const std::vector<std::string> kJobBench{
    "MASTERTEST_BENCH=sim:0/0a+m2:i2c=50:24c256+m2:i2c=48:lm75+m2:jtag=4BA00477/4+m2:jtag=-/5+m2:jtag=06413041/5"};

// The environment is taken by value, so the shared bench list stays as it is for the tests after
// this one.
std::vector<std::string> With(std::vector<std::string> env, const std::string &more)
{
    env.push_back(more);
    return env;
}

TEST_F(Cli, TheBusJobsPrintAsTheToolsEngineersKnow)
{
    const auto scan = RunTool({"i2c-scan", "-m", "2"}, kJobBench);
    EXPECT_EQ(scan.exit, 0) << scan.err;
    const auto grid = LinesOf(scan.out);
    ASSERT_EQ(grid.size(), 9u);
    EXPECT_EQ(grid[0], "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f");
    EXPECT_EQ(grid[5], "40: -- -- -- -- -- -- -- -- 48 -- -- -- -- -- -- -- ");
    EXPECT_EQ(grid[6], "50: 50 -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- ");
    EXPECT_EQ(RunTool({"i2c-scan", "-m", "2", "--json"}, kJobBench).out,
              "{\"command\":\"i2c-scan\",\"addresses\":[\"0x48\",\"0x50\"],\"addressValues\":[72,80],\"first\":8,"
              "\"last\":119}\n");

    const auto written = RunTool({"i2c-transfer", "-m", "2", "w4@0x50", "0x00", "0x10", "0x12", "0x34"}, kJobBench);
    EXPECT_EQ(written.exit, 0) << written.err;
    // The pointer set, then read after a repeated start; r2 keeps the address.
    const auto read = RunTool({"i2c-transfer", "-m", "2", "w2@0x50", "0x00", "0x10", "r2"}, kJobBench);
    EXPECT_EQ(read.exit, 0) << read.err;
    EXPECT_EQ(read.out, "0xff 0xff\n") << "a fresh card's EEPROM is erased";
    const auto nack = RunTool({"i2c-transfer", "-m", "2", "w1@0x51", "0x00"}, kJobBench);
    EXPECT_EQ(nack.exit, 3);
    EXPECT_NE(nack.err.find("i2c-transfer: message 1 (w1@0x51): the address byte 0xA2 was not acknowledged"),
              std::string::npos)
        << nack.err;

    const auto chain = RunTool({"jtag-scan", "-m", "2"}, kJobBench);
    EXPECT_EQ(chain.exit, 0) << chain.err;
    EXPECT_EQ(LinesOf(chain.out), (std::vector<std::string>{
                                      "3 TAPs on the chain, 14 IR bits",
                                      "tap 0: irlen 4, idcode 0x4BA00477 (bank 5, code 0x3B; part 0xBA00, version 4)",
                                      "tap 1: irlen 5, no IDCODE",
                                      "tap 2: irlen 5, idcode 0x06413041 (bank 1, code 0x20; part 0x6413, version 0)",
                                  }));
}

TEST_F(Cli, AnEepromImageIsWrittenVerifiedAndReadBackWhole)
{
    // Neighbouring bytes differ by 13 and wrap around at 256, as in 1, 14, 27, so a byte lost or
    // stored one place off shows in the comparison.
    std::string image(1000, '\0');
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = char(i * 13 + 1);
    const std::string file = File("image.bin", image);
    // One card for the four runs, kept in a state file as a card keeps its memory.
    const std::vector<std::string> bench{kJobBench[0] + "+state=" + (dir_ / "card.state").string()};
    const auto write = RunTool({"eeprom", "write", file, "--type", "24c256", "-m", "2"}, bench);
    EXPECT_EQ(write.exit, 0) << write.err;
    EXPECT_EQ(write.out, "24c256: 1000 bytes written and verified\n");
    EXPECT_EQ(RunTool({"eeprom", "verify", file, "--type", "24c256", "-m", "2"}, bench).exit, 0);
    const std::string back = (dir_ / "back.bin").string();
    EXPECT_EQ(RunTool({"eeprom", "read", back, "--type", "24c256", "-m", "2"}, bench).exit, 0);
    std::ifstream in(back, std::ios::binary);
    const std::string memory{std::istreambuf_iterator<char>(in), {}};
    // A 24c256 holds 256 Kbit, which is 32768 bytes; the read always fetches the whole memory,
    // whatever was written before.
    ASSERT_EQ(memory.size(), 32768u);
    EXPECT_EQ(memory.substr(0, image.size()), image);
    // The write must leave the other 31768 bytes as they were, erased to 0xFF.
    EXPECT_EQ(memory.substr(image.size()), std::string(32768 - image.size(), '\xFF'));

    // The XOR changes the low four bits, so the byte is sure to differ. Only the file changes, not
    // the card, and offset 700 is 0x02BC in the message.
    image[700] ^= 0x0F;
    const auto differs = RunTool({"eeprom", "verify", File("other.bin", image), "--type", "24c256", "-m", "2"}, bench);
    EXPECT_EQ(differs.exit, 1);
    EXPECT_NE(differs.err.find("at offset 0x02BC"), std::string::npos) << differs.err;
    // No --type is given here, so the default size of 256 bytes applies and 257 is one too many.
    // That is bad input with status 2, unlike the difference above, which is a failed check with
    // status 1.
    const auto large = RunTool({"eeprom", "write", File("large.bin", std::string(257, 'x')), "-m", "2"}, bench);
    EXPECT_EQ(large.exit, 2);
    EXPECT_NE(large.err.find("larger than the EEPROM (256 bytes)"), std::string::npos) << large.err;
}

// A file the tool cannot save is told as the console tells it: the path,
// the reason, and what the file holds now.
TEST_F(Cli, AFileThatCannotBeSavedSaysWhyAndWhatItLeft)
{
    const std::string folder = (dir_ / "missing").string();
    const std::string why = ": cannot create a file in " + folder + ": No such file or directory; the file was left as "
                            "it was\n";
    const auto scan = RunTool({"i2c-scan", "-m", "2", "--vcd", folder + "/scan.vcd"}, kJobBench);
    EXPECT_EQ(scan.exit, 3);
    EXPECT_EQ(scan.err, "mastertest-cli: --vcd " + folder + "/scan.vcd" + why);
    const auto image = RunTool({"eeprom", "read", folder + "/image.bin", "-m", "2"}, kJobBench);
    EXPECT_EQ(image.exit, 3);
    EXPECT_EQ(image.err, "mastertest-cli: eeprom read: " + folder + "/image.bin" + why);
}

TEST_F(Cli, ClockSetsTheBusClockAndTheWaveformFollowsIt)
{
    const std::string vcd = (dir_ / "scan.vcd").string();
    // The bench with the devices and the trace variable are both needed, as the test looks at the
    // calls and at the waveform of one run.
    const auto scan = RunTool({"i2c-scan", "-m", "2", "--clock", "400000", "--vcd", vcd}, With(kJobBench, Traced()[0]));
    EXPECT_EQ(scan.exit, 0) << scan.err;
    std::ifstream trace(trace_);
    const std::string lines{std::istreambuf_iterator<char>(trace), {}};
    // The trace writes numbers in hexadecimal: 0x61A80 is 400000.
    EXPECT_NE(lines.find("VizuvaduridBusClock(card@00:0A/m2, 0x0, 0x61A80, 0x61A80) = 0x200 OK"), std::string::npos);
    std::ifstream file(vcd);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NE(text.find("$comment bus clock 400000 Hz $end"), std::string::npos) << text.substr(0, 200);
    EXPECT_NE(text.find("$var wire 1 ! scl $end\n$var wire 1 \" sda $end"), std::string::npos);

    // A clock the master holds to its range is said; the job runs at it.
    const auto held = RunTool({"jtag-scan", "-m", "2", "--clock", "50000000"}, kJobBench);
    EXPECT_EQ(held.exit, 0) << held.err;
    // 50 MHz is taken for JTAG without a message; the I2C limit of 5 MHz makes the tool speak up
    // in the next run.
    EXPECT_EQ(held.err, "");
    const auto fast = RunTool({"i2c", "A0", "--send", "--clock", "9000000"});
    // Holding the clock to the limit is a remark and no failure, so the job still ends with 0.
    EXPECT_EQ(fast.exit, 0);
    EXPECT_EQ(fast.err, "mastertest-cli: --clock 9000000: the master holds its I2C clock to 5000000 Hz\n");
    // A frame sent with --vcd takes the clock as the master holds it.
    const std::string sent = (dir_ / "sent.vcd").string();
    EXPECT_EQ(RunTool({"tdi", "A5", "--send", "--vcd", sent, "--clock", "2000000"}).exit, 0);
    std::ifstream sentFile(sent);
    const std::string sentText{std::istreambuf_iterator<char>(sentFile), {}};
    EXPECT_NE(sentText.find("$comment bus clock 2000000 Hz $end"), std::string::npos);
    // The tdo wire shows that a TDI frame is recorded with the JTAG wires and not with scl and
    // sda.
    EXPECT_NE(sentText.find("tdo $end"), std::string::npos);

    // 999 and 50000001 lie just outside the two ends of the range. For i2c and tms the options
    // need --send, because without it the words are only printed and nothing goes over the bus.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } refused[] = {
        {{"i2c", "A0", "--clock", "400000"}, "i2c: --clock goes with --send"},
        {{"tms", "01", "--vcd", "x.vcd"}, "tms: --vcd goes with --send"},
        {{"i2c-scan", "--clock", "999"}, "--clock takes a bus clock in Hz from 1000 to 50000000"},
        {{"i2c-scan", "--clock", "50000001"}, "--clock takes a bus clock in Hz from 1000 to 50000000"},
        {{"i2c-scan", "--clock"}, "--clock needs a bus clock in Hz"},
        {{"status", "--clock", "400000"}, "status takes no --clock"},
    };
    for (const auto &c : refused) {
        const auto result = RunTool(c.args);
        EXPECT_EQ(result.exit, 2) << c.error;
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    }
}

// Ctrl+C during a long bus job (a 24c256 read at 10 kHz takes about 30 s)
// ends it between two frames with one message and exit 130, not mid-frame
// by the signal.
TEST(BusJobSignals, ABusJobStopsAtAFrameBoundaryOnCtrlC)
{
    const fs::path image = fs::temp_directory_path() / ("mastertest-cli-interrupted-" + std::to_string(::getpid()));
    const auto result = testsupport::RunProgram(
        MASTERTEST_CLI_PATH,
        {{"eeprom", "read", image.string(), "--type", "24c256", "--addr", "0x50", "-m", "2", "--clock", "10000"},
         {"MASTERTEST_BENCH=sim:0/0a+m2:i2c=50:24c256+timed"},
         {},
         {},
         {},
         500});
    fs::remove(image);
    EXPECT_EQ(result.exit, 130) << result.err;
    EXPECT_EQ(result.err, "mastertest-cli: eeprom read: the job was stopped\n");
}

} // namespace
