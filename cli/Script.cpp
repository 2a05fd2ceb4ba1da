// Script.cpp: reading and running a script of commands.
#include "cli/Script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
// kMaxLineChars, so that a file with no line end (a huge blob) is refused
// instead of read whole. False at the end of the file.
bool ReadLine(std::FILE *in, std::string &line)
{
    line.clear();
    for (int c = std::getc(in); c != EOF; c = std::getc(in)) {
        if (c == '\n')
            return true;
        line += static_cast<char>(c);
        if (line.size() > kMaxLineChars)
            return true;
    }
    return !line.empty();
}

// The script: standard input for "-", else a regular file. The file is
// opened without waiting, so that a FIFO with no writer cannot hold the
// run; a FIFO, a device or a folder is refused.
std::FILE *OpenScript(const std::string &path, std::string &error)
{
    if (path == "-")
        return stdin;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0)
        error = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        error = std::strerror(EISDIR);
    else if (!S_ISREG(info.st_mode))
        error = "not a regular file (a script is a file, or standard input with -)";
    if (!error.empty()) {
        close(fd);
        return nullptr;
    }
    std::FILE *file = fdopen(fd, "r");
    if (file == nullptr) {
        error = std::strerror(errno);
        close(fd);
    }
    return file;
}

// "3 expectations held, 0 missed", and where the run stopped.
void PrintSummary(const Command &run, int held, int missed, int stoppedAt)
{
    if (run.json) {
        JsonObject object = CommandObject(run);
        object.Number("held", held).Number("missed", missed);
        if (stoppedAt > 0)
            object.Number("stoppedAt", stoppedAt);
        PrintJson(object);
        return;
    }
    std::printf("%d expectation%s held, %d missed%s\n", held, held == 1 ? "" : "s", missed,
                stoppedAt > 0 ? ("; stopped at line " + std::to_string(stoppedAt)).c_str() : "");
}

} // namespace

int RunScript(const std::string &path, const Command &defaults, Session &session)
{
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : path;
    auto refuse = [&](const std::string &where, const std::string &text, bool json, int line) {
        PrintError(where, text);
        if (json)
            PrintErrorObject(kExitUsage, line);
        return kExitUsage;
    };
    std::string openError;
    std::FILE *file = OpenScript(path, openError);
    if (file == nullptr)
        return refuse("", "run: " + name + ": " + openError, defaults.json, 0);
    std::vector<ScriptLine> lines;
    std::string text;
    int failed = kExitDone;
    for (int number = 1; failed == kExitDone && ReadLine(file, text); ++number) {
        const std::string where = name + ":" + std::to_string(number) + ": ";
        if (text.size() > kMaxLineChars) {
            failed = refuse(where, "a line of more than " + std::to_string(kMaxLineChars) + " characters: not a script",
                            defaults.json, number);
            break;
        }
        if (text.find('\0') != std::string::npos) {
            failed = refuse(where, "the line holds a NUL character: not a script", defaults.json, number);
            break;
        }
        const std::vector<std::string> words = WordsOf(text);
        if (words.empty())
            continue;
        const CommandLine parsed = ParseCommandLine(words);
        const bool json = defaults.json || parsed.command.json;
        if (parsed.action != CommandLine::Action::Execute)
            failed = refuse(where,
                            parsed.action == CommandLine::Action::Error ? parsed.error
                                                                        : "--help and --version are no script command",
                            json, number);
        else if (parsed.command.verb == Verb::Run)
            failed = refuse(where, "a script cannot run another script", json, number);
        else if (standardInput && parsed.command.verb == Verb::Write && parsed.command.path == "-")
            failed = refuse(where, "write -: standard input holds the script, so the frame must come from a file",
                            json, number);
        if (failed != kExitDone)
            break;
        ScriptLine line{number, parsed.command};
        line.command.scriptLine = number;
        if (!line.command.card)
            line.command.card = defaults.card;
        if (!parsed.masterGiven && TakesMaster(line.command.verb))
            line.command.master = defaults.master;
        line.command.json = json;
        lines.push_back(std::move(line));
    }
    const int readError = std::ferror(file) != 0 ? errno : 0;
    if (!standardInput)
        std::fclose(file);
    if (failed != kExitDone)
        return failed;
    if (readError != 0)
        return refuse("", "run: " + name + ": " + std::strerror(readError), defaults.json, 0);

    int held = 0;
    int missed = 0;
    for (const ScriptLine &line : lines) {
        ForgetError();
        const int status = session.Execute(line.command, name + ":" + std::to_string(line.number) + ": ");
        const bool expectation = line.command.verb == Verb::ExpectRead || line.command.verb == Verb::ExpectStatus;
        held += expectation && status == kExitDone ? 1 : 0;
        missed += expectation && status == kExitMismatch ? 1 : 0;
        if (status != kExitDone) {
            if (line.command.json)
                PrintErrorObject(status, line.number);
            PrintSummary(defaults, held, missed, line.number);
            return status;
        }
        if (const int output = FlushOutput(); output != kExitDone)
            return output;
    }
    PrintSummary(defaults, held, missed, 0);
    return kExitDone;
}

} // namespace cli
