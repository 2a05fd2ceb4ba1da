// CommandLineTest.cpp: the words of a command as the shell or a script
// line gives them: every form of an option taken as getopt_long takes it,
// the card positions lspci writes, -m, and what is refused; and the exit
// statuses told in the same words by --help, the manual and the README,
// which names every command and option --help lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Output.h"
#include "tests/rules/CardPositionTable.h"

namespace {

using cli::CommandLine;

// The words start after the program name: each row's first word is already a verb, an option or an
// operand.
CommandLine Parse(const std::vector<std::string> &words)
{
    return cli::ParseCommandLine(words);
}

// What a parse gave, in one line, so that a row of the table reads as the
// command it stands for.
std::string Summary(const CommandLine &parsed)
{
    if (parsed.action == CommandLine::Action::Error)
        return "error: " + parsed.error;
    if (parsed.action == CommandLine::Action::Version)
        return "version";
    if (parsed.action == CommandLine::Action::Help)
        return "help " + std::string(parsed.helpCommand ? parsed.helpCommand->name : "tool");
    const cli::Command &c = parsed.command;
    const std::string name = c.row->name;
    std::ostringstream text;
    text << name;
    if (c.card)
        text << " card " << CardPositionText(c.card->bus, c.card->slot);
    text << " m" << c.master;
    if (c.json)
        text << " json";
    if (c.decode)
        text << " decode";
    if (c.send)
        text << " send";
    if (name == "write")
        text << " loops " << c.loops << " ms " << c.ms;
    if (!c.path.empty())
        text << " path " << c.path;
    for (const std::uint8_t byte : c.bytes)
        text << ' ' << std::hex << unsigned(byte) << std::dec;
    if (name == "ctrl" || name == "i2c-read" || name == "expect status")
        text << " value " << std::hex << c.value << std::dec;
    return text.str();
}

TEST(CommandLine, TakesEveryFormOfAnOptionAsGetoptLongDoes)
{
    // Each row pairs the words with the exact text of Summary, so the wording of an error is
    // pinned too and must change here together with the parser. In a short cluster, "-ds01:1f" is
    // -d followed by -s with the rest as its value, while "-dx" is refused naming only "-x". The
    // NUL row gives its length explicitly, since a string built from the bare literal would stop
    // at the NUL.
    const struct {
        std::vector<std::string> words;
        std::string gives;
    } rows[] = {
        // Long options with their value attached or apart, anywhere.
        {{"write", "f.txt", "--loops=3", "--ms", "7"}, "write m1 loops 3 ms 7 path f.txt"},
        {{"--ms=2", "write", "--loops", "5", "f.txt"}, "write m1 loops 5 ms 2 path f.txt"},
        {{"write", "f.txt", "--lo=4"}, "write m1 loops 4 ms 100 path f.txt"}, // an unambiguous prefix
        {{"status", "--json"}, "status m1 json"},
        {{"--json", "status", "--decode"}, "status m1 json decode"},
        // Short options: apart, attached, in one word.
        {{"-s", "00:0a", "status"}, "status card 00:0a.0 m1"},
        {{"-s00:0a", "status"}, "status card 00:0a.0 m1"},
        {{"-ds01:1f", "status"}, "status card 01:1f.0 m1 decode"},
        {{"-dm3", "read"}, "read m3 decode"},
        {{"-m", "2", "status"}, "status m2"},
        {{"status", "-m4"}, "status m4"},
        {{"i2c", "A0", "-m", "2", "--send", "00"}, "i2c m2 send a0 0"},
        {{"expect", "status", "401", "-m", "3"}, "expect status m3 value 401"},
        {{"run", "-m", "2", "script.txt"}, "run m2 path script.txt"},
        // Every form lspci writes and takes for one device of the scan.
        {{"-s", "0a", "status"}, "status card 00:0a.0 m1"},
        {{"-s", "1F", "status"}, "status card 00:1f.0 m1"},
        {{"-s", "3:5", "status"}, "status card 03:05.0 m1"},
        {{"-s", "00:0a.0", "status"}, "status card 00:0a.0 m1"},
        {{"-s", "0000:00:0a.0", "status"}, "status card 00:0a.0 m1"},
        {{"-s", "0:ff:1f", "status"}, "status card ff:1f.0 m1"},
        // "-" is an operand; "--" ends the options; a signed number is an
        // operand wherever it stands, as the console's fields take it.
        {{"write", "-"}, "write m1 loops 1 ms 100 path -"},
        {{"run", "-"}, "run m1 path -"},
        {{"expect", "status", "--", "-1"}, "expect status m1 value ffffffff"},
        {{"expect", "status", "-1"}, "expect status m1 value ffffffff"},
        {{"ctrl", "--", "0x0F"}, "ctrl m1 value f"},
        {{"i2c", "--", "--send"}, "error: i2c: \"--send\" is not a hexadecimal byte (00 to FF)"},
        // Help and version.
        {{"-V"}, "version"},
        {{"status", "--version"}, "version"},
        {{"-h"}, "help tool"},
        {{"write", "--help"}, "help write"},
        {{"expect", "read", "-h"}, "help expect read"},
        // Refused.
        {{"-m", "5", "status"}, "error: -m takes a master number from 1 to 4, not \"5\""},
        {{"-m0", "status"}, "error: -m takes a master number from 1 to 4, not \"0\""},
        {{"-m", "x", "status"}, "error: -m takes a master number from 1 to 4, not \"x\""},
        {{"status", "-m"}, "error: -m needs a master number from 1 to 4"},
        {{"-m", "2", "list"}, "error: list takes no -m"},
        {{"reset", "-m1"}, "error: reset takes no -m"},
        {{"status", "-s"}, "error: -s needs a card position BB:SS"},
        {{"write", "f", "--loops"}, "error: --loops takes a decimal count from 1 to 1000000"},
        {{"write", "f", "--loops=0"}, "error: --loops takes a decimal count from 1 to 1000000, not \"0\""},
        {{"status", "--json=1"}, "error: option \"--json=1\" takes no value"},
        {{"status", "--frob=1"}, "error: unknown option \"--frob=1\""},
        {{"status", "-x"}, "error: unknown option \"-x\""},
        {{"status", "-dx"}, "error: unknown option \"-x\""},
        {{"-s", "0001:00:0a.0", "status"},
         "error: -s \"0001:00:0a.0\": the console's cards are in PCI domain 0000, the only one its scan looks at"},
        {{"-s", "00:0a.1", "status"},
         "error: -s \"00:0a.1\": a card is function 0 of its slot, the only one the console's scan looks at"},
        {{"ctrl", "0x"}, "error: ctrl: \"0x\" is not a control value (hexadecimal, 00 to FF)"},
        {{"expect", "status", "0X"}, "error: expect status: \"0X\" is not a hexadecimal word"},
        {{"expect", "read", "1C0000A0", "-0x"}, "error: expect read: \"-0x\" is not a hexadecimal word"},
        {{"i2c", "0x"}, "error: i2c: \"0x\" is not a hexadecimal byte (00 to FF)"},
        {{"expect"}, "error: expect \"\": expect read or expect status"},
        {{"run", std::string("a\0b", 3)}, "error: a word holds a NUL character"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch; the printed words
    // tell which row failed.
    for (const auto &row : rows)
        EXPECT_EQ(Summary(Parse(row.words)), row.gives) << testing::PrintToString(row.words);

    // Refused positions name the forms taken.
    for (const char *position : {"", ":", "0a:", "00:0a.", "00:0a.8", "00:20", "100:0a", "00000:00:0a", "0:0:0:0a",
                                 "0x0a", "*:0a", "00:0a.0.0", "+1"}) {
        // The position is a word of its own, so the empty one counts as a value that is malformed,
        // not as a missing one. "00:20" is past slot 1F, "100:0a" past bus FF and "00:0a.8" past
        // function 7; "00:0a.1", well formed but not function 0, has its own message in the table
        // above.
        const CommandLine parsed = Parse({"-s", position, "status"});
        EXPECT_EQ(parsed.error, "-s \"" + std::string(position) +
                                    "\": a card position is BB:SS in hexadecimal (bus 00-FF, slot 00-1F), as lspci "
                                    "writes and takes it: 0a, 00:0a, 00:0a.0 or 0000:00:0a.0")
            << position;
    }
}

// -s reads every form of the table the faces share, as the grammar reads it.
TEST(CommandLine, ReadsEveryCardPositionOfTheSharedTable)
{
    for (const auto &row : positions::ReadTable(MASTERTEST_SOURCE_DIR "/tests/rules/card-positions.txt")) {
        const CommandLine parsed = Parse({"-s", row.word, "status"});
        if (!positions::Refused(row)) {
            EXPECT_EQ(Summary(parsed), "status card " + row.gives + " m1") << '"' << row.word << '"';
            continue;
        }
        CardPosition position;
        const PositionFault fault = ReadCardPosition(row.word, position);
        ASSERT_NE(fault, PositionFault::None) << '"' << row.word << '"';
        EXPECT_EQ(Summary(parsed), "error: -s \"" + row.word + "\": " + PositionFaultText(fault));
    }
}

TEST(CommandLine, JtagServerTakesItsProtocolPortAndIdleBound)
{
    const struct {
        std::vector<std::string> words;
        std::string gives; // "PORT xvc|bitbang IDLE" or the error
    } rows[] = {
        {{"jtag-server"}, "3335 bitbang 0"},
        {{"jtag-server", "--xvc"}, "2542 xvc 0"},
        {{"jtag-server", "--port", "0", "--xvc"}, "0 xvc 0"},
        {{"jtag-server", "--xvc", "--port=4444", "--idle", "600"}, "4444 xvc 600"},
        {{"jtag-server", "--idle", "86400"}, "3335 bitbang 86400"},
        {{"jtag-server", "--xvc", "--unix", "s.sock"}, "2542 xvc 0"},
        {{"jtag-server", "--idle", "0"}, "error: --idle takes a decimal count from 1 to 86400, not \"0\""},
        {{"jtag-server", "--idle", "86401"}, "error: --idle takes a decimal count from 1 to 86400, not \"86401\""},
        {{"jtag-server", "--idle"}, "error: --idle takes a number of seconds from 1 to 86400"},
        {{"jtag-server", "--xvc=1"}, "error: option \"--xvc=1\" takes no value"},
        {{"status", "--xvc"}, "error: status takes no --port, --unix, --listen, --xvc or --idle"},
        {{"jtag-scan", "--idle", "5"}, "error: jtag-scan takes no --port, --unix, --listen, --xvc or --idle"},
    };
    for (const auto &row : rows) {
        const CommandLine parsed = Parse(row.words);
        const std::string gives =
            parsed.action == CommandLine::Action::Error
                ? "error: " + parsed.error
                : std::to_string(parsed.command.port) + (parsed.command.xvc ? " xvc " : " bitbang ") +
                      std::to_string(parsed.command.idleSeconds);
        EXPECT_EQ(gives, row.gives) << testing::PrintToString(row.words);
    }
}

TEST(CommandLine, JsonIsKnownEvenWhenTheLineIsRefused)
{
    // The error of a refused line is JSON too when --json stands anywhere.
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"frobnicate", "--json"}, {"--json", "status", "-m", "9"}, {"ctrl", "--json", "0x"}}) {
        // The mistake stands before --json in the first line and after it in the other two, so the
        // parser must note the option whichever side the error is on.
        const CommandLine parsed = Parse(words);
        EXPECT_EQ(parsed.action, CommandLine::Action::Error);
        EXPECT_TRUE(parsed.command.json) << parsed.error;
    }
    // After "--" the word is an operand, so it must not switch the output to JSON.
    EXPECT_FALSE(Parse({"frobnicate", "--", "--json"}).command.json);
}

TEST(CommandLine, MasterGivenIsToldApartFromTheDefault)
{
    EXPECT_FALSE(Parse({"status"}).masterGiven);
    EXPECT_TRUE(Parse({"status", "-m", "1"}).masterGiven);
    for (const char *name : {"status", "read", "ctrl", "write", "i2c", "i2c-read", "tdi", "tms", "run", "expect read",
                             "expect status"}) {
        ASSERT_NE(cli::FindCommand(name), nullptr) << name;
        EXPECT_TRUE(cli::TakesMaster(*cli::FindCommand(name))) << name;
    }
    EXPECT_FALSE(cli::TakesMaster(*cli::FindCommand("list")));
    EXPECT_FALSE(cli::TakesMaster(*cli::FindCommand("reset")));
}

// Runs of spaces and newlines become one space, so texts wrapped at different widths can be
// compared. A leading run vanishes but a trailing one leaves a space: "\n a\n  b\n" gives "a b ".
std::string Collapsed(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

// A file that cannot be opened gives an empty string and no error, so callers have to notice it
// themselves.
std::string ReadAll(const std::string &path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A Markdown file as plain words: no bold, no definition marks.
std::string FileText(const std::string &name)
{
    // Collapsing comes first because a definition mark starts its own line: only once the newline
    // before it and the padding after it are single spaces does it match " : ".
    std::string text = Collapsed(ReadAll(std::string(MASTERTEST_SOURCE_DIR) + "/" + name));
    // The search resumes where the replacement was made, which also catches a mark formed by the
    // space just put in. It ends because neither replacement contains its mark. A term "**4**"
    // with its definition on the next line becomes "4" followed directly by the meaning.
    for (const std::string mark : {"**", " : "})
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.replace(at, mark.size(), mark == "**" ? "" : " ");
    return text;
}

TEST(CommandLine, HelpManualAndReadmeTellTheSameExitStatuses)
{
    const std::string help = Collapsed(cli::HelpText(nullptr));
    const std::string manual = FileText("docs/mastertest-cli.md");
    const std::string readme = FileText("README.md");
    for (const cli::ExitMeaning &entry : cli::kExitMeanings) {
        const std::string told = std::to_string(entry.status) + " " + entry.meaning;
        EXPECT_NE(help.find(told), std::string::npos) << told;
        EXPECT_NE(manual.find(told), std::string::npos) << told;
        EXPECT_NE(readme.find(told), std::string::npos) << told;
    }
}

// Every command and option --help lists has its entry in the manual, so a
// command added to the table without its words in the manual fails here.
TEST(CommandLine, ManualNamesEveryCommandAndOptionTheHelpLists)
{
    const std::string manual = ReadAll(std::string(MASTERTEST_SOURCE_DIR) + "/docs/mastertest-cli.md");
    ASSERT_FALSE(manual.empty());
    // A command's name is its leading lower-case words ("expect read", not
    // "eeprom read|write"); its options follow a space, '[' or '|'.
    const std::regex verbName("^[a-z][a-z0-9-]*(?: [a-z][a-z0-9-]*)*(?= |$)");
    const std::regex option("(?:^|[ [|])(--?[a-zA-Z][a-z-]*)");
    std::istringstream help(cli::HelpText(nullptr));
    std::vector<std::string> named;
    bool listed = false;
    for (std::string line; std::getline(help, line);) {
        if (line.rfind("Commands:", 0) == 0 || line.rfind("Options", 0) == 0)
            listed = true;
        if (line.rfind("Environment:", 0) == 0)
            break;
        // A line of the lists starts two spaces in; its usage ends where two
        // spaces part it from what it does.
        if (!listed || line.rfind("  ", 0) != 0 || line[2] == ' ')
            continue;
        const std::string usage = line.substr(2, line.find("  ", 2) - 2);
        std::smatch verb;
        if (usage[0] != '-' && std::regex_search(usage, verb, verbName))
            named.push_back(verb.str());
        for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it)
            named.push_back((*it)[1].str());
    }
    for (const char *expected : {"i2c-get", "expect read", "eeprom", "--xvc", "--keep-going", "-q", "-r", "--wait", "-V"})
        EXPECT_NE(std::find(named.begin(), named.end(), expected), named.end()) << "the help's " << expected;
    for (const std::string &name : named)
        EXPECT_NE(manual.find("**" + name + "**"), std::string::npos) << name;
}

// The manual page gives options, commands and exit statuses as tagged
// paragraphs (.TP, the term on its own line), never as bullets.
TEST(CommandLine, ManPageTagsItsCommandsOptionsAndExitStatuses)
{
    const std::string page = ReadAll(MASTERTEST_CLI_MAN_PAGE);
    ASSERT_FALSE(page.empty()) << MASTERTEST_CLI_MAN_PAGE;
    for (const char *tag : {".TP\n\\fB-m\\fP \\fIN\\fP\nThe master", ".TP\n\\fB-s\\fP \\fIPOSITION\\fP\nThe card",
                            ".TP\n\\fB--json\\fP\nThe output as JSON Lines", ".TP\n\\fBrun\\fP \\fISCRIPT\\fP|\\fB-\\fP [\\fB--keep-going\\fP] [\\fB--junit\\fP \\fIFILE\\fP]\n",
                            ".TP\n\\fBi2c-scan\\fP [", ".TP\n\\fBjtag-scan\\fP [", ".TP\n\\fBeeprom\\fP \\fBread\\fP|",
                            ".TP\n\\fB--junit\\fP \\fIFILE\\fP\nA JUnit", ".TP\n\\fB--clock\\fP \\fIHZ\\fP\nSets",
                            ".TP\n\\fBexpect status\\fP \\fIWORD\\fP\n", ".TP\n\\fB4\\fP\nstandard output",
                            ".TP\n\\fBMASTERTEST_TRACE\\fP\n"})
        EXPECT_NE(page.find(tag), std::string::npos) << tag;
    EXPECT_EQ(page.find("\\(bu"), std::string::npos) << "a bullet list";
}

} // namespace
