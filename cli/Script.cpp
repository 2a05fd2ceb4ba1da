// Script.cpp: reading and running a script of commands.
#include "cli/Script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/JunitReport.h"
#include "cli/Output.h"
#include "rules/FrameFileSave.h"
#include "rules/HexScan.h"

namespace cli {

namespace {

// The longest script line taken: far beyond any command's words.
constexpr std::size_t kMaxLineChars = 4096;

struct ScriptLine {
    int number = 0;
    std::string text; // its words, as the report names it
    Command command;
};

bool IsExpectation(const Command &command)
{
    return command.row->script == ScriptUse::Expectation;
}

// Why the command as given cannot be a line of a script read from standard
// input: it would read standard input too (empty when it does not).
std::string StandardInputRefusal(const Command &command)
{
    return command.row->standardInputUse != nullptr ? command.row->standardInputUse(command) : std::string();
}

std::string LineName(int number, const std::string &text)
{
    return "line " + std::to_string(number) + (text.empty() ? "" : ": " + text);
}

JunitCase ReportCase(std::string name, JunitCase::Outcome outcome, std::string message)
{
    JunitCase entry;
    entry.name = std::move(name);
    entry.outcome = outcome;
    entry.message = std::move(message);
    return entry;
}

// The words of a line up to a word that begins with '#'.
std::vector<std::string> WordsOf(const std::string &line)
{
    // '#' is tested only where a word starts, so "a#b" stays one word while "a #b" gives just "a".
    // A blank line or a pure comment gives no words.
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
        // Stored before the length is tested, so a line of 4096 characters passes and one of 4097
        // comes back too long, which is how RunLines recognises it.
        line += static_cast<char>(c);
        if (line.size() > kMaxLineChars)
            return true;
    }
    // A last line without LF still counts as a line. An empty line in the middle has returned true
    // above, so false here means that nothing was left to read.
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
    // The type is asked of the open descriptor, not of the path, so the file tested is the file
    // that is read even if the path changes in between.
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
    // On success the stream owns the descriptor and fclose closes both. On failure it is still
    // ours to close.
    std::FILE *file = fdopen(fd, "r");
    if (file == nullptr) {
        error = std::strerror(errno);
        close(fd);
    }
    return file;
}

// "3 expectations held, 0 missed", and where the run stopped, or with
// --keep-going the lines that failed.
void PrintSummary(const Command &run, int held, int missed, int stoppedAt, const std::vector<int> &failedLines = {})
{
    if (run.json) {
        JsonObject object = CommandObject(run);
        object.Number("held", held).Number("missed", missed);
        if (stoppedAt > 0)
            object.Number("stoppedAt", stoppedAt);
        if (run.keepGoing)
            object.Raw("failedLines", JsonNumbers(std::vector<std::int64_t>(failedLines.begin(), failedLines.end())));
        PrintJson(object);
        return;
    }
    std::string failed;
    for (const int line : failedLines)
        failed += (failed.empty() ? "; failed at line " : ", ") + std::to_string(line);
    std::printf("%d expectation%s held, %d missed%s%s\n", held, held == 1 ? "" : "s", missed,
                stoppedAt > 0 ? ("; stopped at line " + std::to_string(stoppedAt)).c_str() : "", failed.c_str());
}

// Runs the script, noting each expectation (and a line that failed) in
// `report`.
int RunLines(const std::string &path, const std::string &name, const Command &defaults, Session &session,
             std::vector<JunitCase> &report)
{
    const bool standardInput = path == "-";
    auto refuse = [&](const std::string &where, const std::string &text, bool json, int line) {
        PrintError(where, text);
        if (json)
            PrintErrorObject(kExitUsage, line);
        report.push_back(ReportCase(line > 0 ? "line " + std::to_string(line) : name, JunitCase::Outcome::Failed, text));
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
        else if (parsed.command.row->script == ScriptUse::Refused)
            failed = refuse(where, "a script cannot run another script", json, number);
        else if (const std::string refusal = standardInput ? StandardInputRefusal(parsed.command) : "";
                 !refusal.empty())
            failed = refuse(where, refusal, json, number);
        if (failed != kExitDone)
            break;
        std::string joined;
        for (const std::string &word : words)
            joined += (joined.empty() ? "" : " ") + word;
        ScriptLine line{number, joined, parsed.command};
        line.command.scriptLine = number;
        if (!line.command.card)
            line.command.card = defaults.card;
        if (!parsed.masterGiven && TakesMaster(*line.command.row))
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
    int firstFailure = kExitDone; // --keep-going: the status of the first line that failed
    std::vector<int> failedLines;
    // The expectations after a stop are reported as not run.
    auto skipRest = [&](std::size_t from, int stoppedAt) {
        for (std::size_t i = from; i < lines.size(); ++i)
            if (IsExpectation(lines[i].command))
                report.push_back(ReportCase(LineName(lines[i].number, lines[i].text), JunitCase::Outcome::Skipped,
                                            "not run: the script stopped at line " + std::to_string(stoppedAt)));
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ScriptLine &line = lines[i];
        ForgetError();
        const auto start = std::chrono::steady_clock::now();
        const int status = session.Execute(line.command, name + ":" + std::to_string(line.number) + ": ");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const bool expectation = IsExpectation(line.command);
        held += expectation && status == kExitDone ? 1 : 0;
        missed += expectation && status == kExitMismatch ? 1 : 0;
        if (expectation || status != kExitDone) {
            JunitCase entry = ReportCase(LineName(line.number, line.text), JunitCase::Outcome::Held, LastError());
            entry.seconds = seconds;
            if (status == kExitMismatch && expectation) {
                entry.outcome = JunitCase::Outcome::Missed;
                entry.expected = session.LastComparison().expected;
                entry.actual = session.LastComparison().actual;
            } else if (status != kExitDone) {
                entry.outcome = JunitCase::Outcome::Failed;
                if (entry.message.empty())
                    entry.message = "exit status " + std::to_string(status);
            }
            report.push_back(std::move(entry));
        }
        if (status != kExitDone && defaults.keepGoing) {
            if (line.command.json)
                PrintErrorObject(status, line.number);
            failedLines.push_back(line.number);
            firstFailure = firstFailure != kExitDone ? firstFailure : status;
            continue;
        }
        if (status != kExitDone) {
            if (line.command.json)
                PrintErrorObject(status, line.number);
            PrintSummary(defaults, held, missed, line.number);
            skipRest(i + 1, line.number);
            return status;
        }
        if (const int output = FlushOutput(); output != kExitDone) {
            skipRest(i + 1, line.number);
            return output;
        }
    }
    PrintSummary(defaults, held, missed, 0, failedLines);
    return firstFailure;
}

} // namespace

int RunScript(const std::string &path, const Command &defaults, Session &session)
{
    const std::string name = path == "-" ? "standard input" : path;
    std::vector<JunitCase> report;
    const int status = RunLines(path, name, defaults, session, report);
    if (defaults.junit.empty())
        return status;
    // Written whole through a file beside it, so a reader never meets half
    // a report.
    if (const FrameFileSave saved = SaveTextFile(defaults.junit, JunitXml(name, report)); !saved.ok) {
        PrintError("", "run --junit " + SaveFailureText(defaults.junit, saved) + "; " + WhatTheSaveLeft(saved, "report"));
        if (defaults.json)
            PrintErrorObject(kExitUsage);
        return status != kExitDone ? status : kExitUsage;
    }
    return status;
}

int RunScriptCommand(Session &session, const Command &command, const CardTarget *, std::string_view)
{
    const int status = RunScript(command.path, command, session);
    // Each failure was told by its line's error object (or the script's).
    if (status != kExitDone)
        MarkErrorObjectPrinted();
    return status;
}

} // namespace cli
