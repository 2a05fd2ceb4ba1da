// Script.cpp: reading and running a script of commands.
#include "cli/Script.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <vector>

#include "cli/Output.h"
#include "rules/HexScan.h"

namespace cli {

namespace {

// The longest script line taken: far beyond any command's words.
constexpr std::size_t kMaxLineChars = 4096;

struct ScriptLine {
    int number = 0;
    Command command;
};

// The words of a line up to a word that begins with '#'.
std::vector<std::string> WordsOf(const std::string &line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && hexscan::IsSpace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i == line.size() || line[i] == '#')
            break;
        const std::size_t start = i;
        while (i < line.size() && !hexscan::IsSpace(static_cast<unsigned char>(line[i])))
            ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

// One line without its LF, read no further than one character past
// kMaxLineChars, so that a file with no line end (a device, a huge blob)
// is refused instead of read whole. False at the end of the file.
bool ReadLine(std::istream &in, std::string &line)
{
    line.clear();
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        if (c == '\n')
            return true;
        line += static_cast<char>(c);
        if (line.size() > kMaxLineChars)
            return true;
    }
    return !line.empty();
}

} // namespace

int RunScript(const std::string &path, const Command &defaults, Session &session)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        PrintError("", "run: " + path + ": " + std::strerror(errno));
        return kExitUsage;
    }
    std::vector<ScriptLine> lines;
    std::string text;
    for (int number = 1; ReadLine(file, text); ++number) {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (text.size() > kMaxLineChars) {
            PrintError(where, "a line of more than " + std::to_string(kMaxLineChars) + " characters: not a script");
            return kExitUsage;
        }
        if (text.find('\0') != std::string::npos) {
            PrintError(where, "the line holds a NUL character: not a script");
            return kExitUsage;
        }
        const std::vector<std::string> words = WordsOf(text);
        if (words.empty())
            continue;
        const CommandLine parsed = ParseCommandLine(words);
        if (parsed.action != CommandLine::Action::Execute) {
            PrintError(where, parsed.action == CommandLine::Action::Error ? parsed.error
                                                                          : "--help and --version are no script command");
            return kExitUsage;
        }
        if (parsed.command.verb == Verb::Run) {
            PrintError(where, "a script cannot run another script");
            return kExitUsage;
        }
        ScriptLine line{number, parsed.command};
        if (!line.command.card)
            line.command.card = defaults.card;
        line.command.json = line.command.json || defaults.json;
        lines.push_back(std::move(line));
    }
    if (file.bad()) {
        PrintError("", "run: " + path + ": " + std::strerror(errno));
        return kExitUsage;
    }
    for (const ScriptLine &line : lines) {
        const int status = session.Execute(line.command, path + ":" + std::to_string(line.number) + ": ");
        if (status != kExitDone)
            return status;
    }
    return kExitDone;
}

} // namespace cli
