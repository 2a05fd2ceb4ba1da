// CommandTableTest.cpp: every row of mastertest-cli's command table is
// whole and reaches the tool: its name parses back to it, its help lists
// it with every option it takes, the parse refuses the options it does not
// take, and the bash completion offers the same commands and options.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"

namespace {

// Each option bit: the words that give it on a command line, the words
// the completion offers for it, and those a command's help shows it by
// (empty: the completion's).
struct OptionWords {
    cli::Option bit;
    std::vector<std::string> given; // empty: -r, whose meaning depends on the command
    std::vector<std::string> spelled;
    std::vector<std::string> helped = {};
};

const std::vector<OptionWords> &Options()
{
    static const std::vector<OptionWords> options = {
        {cli::kDecode, {"-d"}, {"-d", "--decode"}},
        {cli::kSend, {"--send"}, {"--send"}},
        {cli::kBuffer, {"--buffer"}, {"--buffer"}},
        {cli::kLoops, {"--loops", "2"}, {"--loops"}},
        {cli::kMs, {"--ms", "2"}, {"--ms"}},
        {cli::kResetEach, {"--reset-each"}, {"--reset-each"}},
        {cli::kMaster, {"-m", "2"}, {"-m"}},
        {cli::kVcd, {"--vcd", "w.vcd"}, {"--vcd"}},
        {cli::kEepromOptions, {"--type", "24c02"}, {"--type", "--addr"}},
        {cli::kJunit, {"--junit", "r.xml"}, {"--junit"}},
        {cli::kServer, {"--xvc"}, {"--xvc", "--port", "--unix", "--listen", "--idle"}},
        {cli::kClock, {"--clock", "0"}, {"--clock"}},
        {cli::kYes, {"-y"}, {"-y"}},
        {cli::kForce, {"-f"}, {"-f"}},
        {cli::kAll, {"-a"}, {"-a"}},
        {cli::kScanProbe, {"-q"}, {"-q", "-r"}, {"-q", "-r"}},
        {cli::kVerbose, {"-v"}, {"-v"}},
        {cli::kRange, {"--range", "0-15"}, {"-r", "--range"}, {"-r FIRST-LAST"}},
        {cli::kEepromRange, {"--offset", "0"}, {"--offset", "--size"}},
        {cli::kKeepGoing, {"--keep-going"}, {"--keep-going"}},
        {cli::kReadBack, {}, {"-r"}},
        {cli::kI2cDevOptions, {"--all"}, {"--all", "--bus"}},
    };
    return options;
}

std::vector<std::string> WordsOf(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::vector<std::string> Joined(std::vector<std::string> words, const std::vector<std::string> &more)
{
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

std::string ReadAll(const std::string &path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(CommandTable, EveryRowIsWhole)
{
    const std::regex name("[a-z][a-z0-9-]*( [a-z][a-z0-9-]*)?");
    std::set<std::string> names;
    for (const cli::CommandRow &row : cli::CommandTable()) {
        ASSERT_NE(row.name, nullptr);
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(std::regex_match(row.name, name));
        EXPECT_TRUE(names.insert(row.name).second) << "a second row of that name";
        EXPECT_EQ(cli::FindCommand(row.name), &row);
        ASSERT_NE(row.synopsis, nullptr);
        ASSERT_NE(row.summary, nullptr);
        EXPECT_GT(std::string(row.summary).size(), 10u);
        EXPECT_EQ(std::string(row.summary).find('\n'), std::string::npos);
        ASSERT_NE(row.details, nullptr);
        const std::string details = row.details;
        ASSERT_FALSE(details.empty());
        EXPECT_EQ(details.back(), '\n');
        EXPECT_NE(row.takeOperands, nullptr);
        EXPECT_NE(row.run, nullptr);
    }
    EXPECT_EQ(cli::FindCommand("expect"), nullptr);
    EXPECT_EQ(cli::FindCommand("frobnicate"), nullptr);
}

// The name as typed, alone, is the row's (run, or refused in the row's own
// terms); with --help it asks for the row's help, which starts with its
// usage line.
TEST(CommandTable, EachNameParsesBackToItsRow)
{
    for (const cli::CommandRow &row : cli::CommandTable()) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string> words = WordsOf(row.name);
        const cli::CommandLine help = cli::ParseCommandLine(Joined(words, {"--help"}));
        EXPECT_EQ(help.action, cli::CommandLine::Action::Help);
        EXPECT_EQ(help.helpCommand, &row);
        EXPECT_EQ(cli::HelpText(&row).rfind("Usage: mastertest-cli [-s BB:SS] [--json] " + std::string(row.name), 0),
                  0u);
        const cli::CommandLine alone = cli::ParseCommandLine(words);
        if (alone.action == cli::CommandLine::Action::Execute) {
            EXPECT_EQ(alone.command.row, &row);
        } else {
            ASSERT_EQ(alone.action, cli::CommandLine::Action::Error);
            EXPECT_EQ(alone.error.rfind(std::string(row.name) + ": ", 0), 0u) << alone.error;
        }
    }
}

// --help lists every row, in the table's order, under a name that parses
// back to it.
TEST(CommandTable, HelpListsEveryRowUnderItsName)
{
    const std::regex leadingName("^[a-z][a-z0-9-]*(?: [a-z][a-z0-9-]*)*(?= |$)");
    std::istringstream help(cli::HelpText(nullptr));
    std::vector<std::string> listed;
    bool inList = false;
    for (std::string line; std::getline(help, line);) {
        if (line == "Commands:") {
            inList = true;
            continue;
        }
        if (inList && line.empty())
            break;
        std::smatch name;
        const std::string usage = line.size() > 2 ? line.substr(2) : "";
        if (inList && line.rfind("  ", 0) == 0 && std::regex_search(usage, name, leadingName))
            listed.push_back(name.str());
    }
    std::vector<std::string> table;
    for (const cli::CommandRow &row : cli::CommandTable())
        table.emplace_back(row.name);
    EXPECT_EQ(listed, table);
    for (const std::string &name : listed) {
        const cli::CommandLine parsed = cli::ParseCommandLine(Joined(WordsOf(name), {"--help"}));
        ASSERT_NE(parsed.helpCommand, nullptr) << name;
        EXPECT_EQ(parsed.helpCommand->name, name);
    }
}

// What a row says it takes is what the parse takes: an option outside its
// bits is refused by name, one inside is not; and its help spells each.
TEST(CommandTable, OptionsAreTheRowsBits)
{
    for (const cli::CommandRow &row : cli::CommandTable()) {
        SCOPED_TRACE(row.name);
        const std::string help = cli::HelpText(&row);
        const std::string refusal = std::string(row.name) + " takes no ";
        for (const OptionWords &option : Options()) {
            const bool taken = (row.options & option.bit) != 0;
            if (taken)
                for (const std::string &spelling : option.helped.empty() ? option.spelled : option.helped)
                    EXPECT_NE(help.find(spelling), std::string::npos) << spelling;
            if (option.given.empty())
                continue;
            const cli::CommandLine parsed = cli::ParseCommandLine(Joined(WordsOf(row.name), option.given));
            const bool refused = parsed.action == cli::CommandLine::Action::Error && parsed.error.rfind(refusal, 0) == 0;
            EXPECT_EQ(refused, !taken) << option.given[0] << ": " << parsed.error;
        }
    }
}

// The bash completion's words for each command, from its "case $command"
// list: the first word of a name ("expect") stands for its two-word names.
std::map<std::string, std::set<std::string>> CompletionOptions(const std::string &script)
{
    std::map<std::string, std::set<std::string>> options;
    const std::size_t start = script.find("case $command in");
    const std::size_t end = script.find("esac", start);
    std::istringstream lines(script.substr(start, end - start));
    const std::regex label(R"re(^\s+([a-z0-9"*][a-z0-9 |*"-]*)\))re");
    const std::regex words(R"re(options="([^"]*)")re");
    std::vector<std::string> current;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, label)) {
            current.clear();
            std::istringstream names(match[1].str());
            for (std::string name; std::getline(names, name, '|');) {
                name.erase(0, name.find_first_not_of(' '));
                name.erase(name.find_last_not_of(' ') + 1);
                current.push_back(name);
            }
        }
        if (std::regex_search(line, match, words))
            for (const std::string &name : current)
                for (const std::string &word : WordsOf(match[1].str()))
                    options[name].insert(word);
    }
    return options;
}

TEST(CommandTable, CompletionOffersEachCommandWithTheOptionsItTakes)
{
    const std::string script = ReadAll(std::string(MASTERTEST_SOURCE_DIR) + "/packaging/bash-completion/mastertest-cli");
    ASSERT_FALSE(script.empty());
    std::smatch commands;
    ASSERT_TRUE(std::regex_search(script, commands, std::regex("local commands=\"([^\"]*)\"")));
    std::set<std::string> offered;
    for (const std::string &word : WordsOf(commands[1].str()))
        offered.insert(word);
    const std::map<std::string, std::set<std::string>> completion = CompletionOptions(script);
    ASSERT_TRUE(completion.count("*")) << "the completion's default case";

    std::set<std::string> firstWords;
    std::map<std::string, std::set<std::string>> taken;
    for (const cli::CommandRow &row : cli::CommandTable()) {
        const std::string first = WordsOf(row.name)[0];
        firstWords.insert(first);
        std::set<std::string> words = {"-s", "--json", "--help"};
        for (const OptionWords &option : Options())
            if ((row.options & option.bit) != 0)
                words.insert(option.spelled.begin(), option.spelled.end());
        if (taken.count(first) && taken[first] != words)
            ADD_FAILURE() << row.name << ": the names after \"" << first << "\" take different options";
        taken[first] = words;
    }
    EXPECT_EQ(offered, firstWords);
    for (const auto &[first, words] : taken) {
        const auto own = completion.find(first);
        EXPECT_EQ(own != completion.end() ? own->second : completion.at("*"), words) << first;
    }
}

} // namespace
