// Output.cpp: the tool's error line and object, numbers and printed lines,
// and the state of standard output.
#include "cli/Output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cli {

namespace {

// The last error line of the command running, for its JSON error object,
// and the device call whose refusal it tells (no call when none).
std::string s_lastError;
ops::Failure s_lastFailure;
// The command's own object carried its error already.
bool s_errorPrinted = false;
// Why a write to standard output failed, once PrintText met it.
int s_writeErrno = 0;

} // namespace

void PrintError(std::string_view where, std::string_view text)
{
    std::fprintf(stderr, "mastertest-cli: %.*s%.*s\n", int(where.size()), where.data(), int(text.size()),
                 text.data());
    s_lastError = std::string(where) + std::string(text);
    s_lastFailure = {};
}

int PrintFailure(std::string_view where, std::string_view job, const ops::Failure &failure)
{
    PrintError(where, std::string(job) + ": " + failure.text);
    if (failure.Refused())
        s_lastFailure = failure;
    return kExitDevice;
}

void KeepError(std::string_view text)
{
    s_lastError = std::string(text);
    s_lastFailure = {};
}

void ForgetError()
{
    s_lastError.clear();
    s_lastFailure = {};
    s_errorPrinted = false;
}

const std::string &LastError()
{
    return s_lastError;
}

namespace {

// The kept error line, and the refused call's fields when it tells one.
void AddError(JsonObject &object)
{
    object.Text("error", s_lastError);
    if (s_lastFailure.Refused())
        object.Text("call", s_lastFailure.call)
            .Text("status", ops::StatusCodeText(s_lastFailure.status))
            .Number("statusValue", s_lastFailure.status);
}

} // namespace

void PrintFailedJson(JsonObject object, int status)
{
    AddError(object);
    object.Number("exit", status);
    PrintJson(object);
    s_errorPrinted = true;
}

void MarkErrorObjectPrinted()
{
    s_errorPrinted = true;
}

void PrintErrorObject(int status, int scriptLine)
{
    if (s_errorPrinted) {
        s_errorPrinted = false;
        return;
    }
    std::string error = s_lastError;
    for (const ExitMeaning &entry : kExitMeanings)
        if (error.empty() && entry.status == status)
            error = entry.meaning;
    JsonObject object;
    if (error == s_lastError)
        AddError(object);
    else
        object.Text("error", error);
    object.Number("exit", status);
    if (scriptLine > 0)
        object.Number("line", scriptLine);
    PrintJson(object);
}

void PrintText(std::string_view text)
{
    // In pieces below the stream's buffer, each flushed, so that a failing
    // write is met here with its errno rather than inside a later call.
    constexpr std::size_t kPiece = 1024;
    for (std::size_t at = 0; at < text.size() && std::ferror(stdout) == 0; at += kPiece) {
        std::fwrite(text.data() + at, 1, std::min(kPiece, text.size() - at), stdout);
        errno = 0;
        if (std::fflush(stdout) != 0)
            s_writeErrno = errno;
    }
}

int FlushOutput()
{
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return kExitDone;
    const int error = errno != 0 ? errno : s_writeErrno;
    PrintError("", std::string("standard output could not be written: ") +
                       (error != 0 ? std::strerror(error) : "write error"));
    return kExitOutput;
}

void HoldStandardStreams()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open gives the lowest free number: fd itself.
        const int held = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held != fd && held >= 0)
            close(held);
    }
    // Output to a file or a pipe leaves in one write at the end, so that a
    // write that fails is seen, with its reason, by FlushOutput: with
    // stdio's 4 KiB a longer text (the help) fails inside a print, whose
    // errno is gone by then. A terminal keeps its line buffering.
    if (isatty(STDOUT_FILENO) == 0) {
        static char buffer[1 << 16];
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    }
}

std::string Hex(std::uint32_t value, int digits)
{
    char text[16];
    // The precision is a minimum: 5 with two digits gives "05", 0x204 with one digit gives "204".
    // Nothing is cut, and `digits` must stay below 16 to fit the buffer.
    std::snprintf(text, sizeof text, "%.*X", digits, static_cast<unsigned>(value));
    return text;
}

std::string Hex2(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

std::vector<std::string> HexWords(const std::uint32_t *words, int count)
{
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(Hex(words[i], 8));
    return texts;
}

void PrintLines(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        std::printf("%s\n", line.c_str());
}

void PrintJson(const JsonObject &object)
{
    std::printf("%s\n", object.Str().c_str());
}

JsonObject CommandObject(const Command &command)
{
    JsonObject object;
    object.Text("command", command.row->name);
    if (command.scriptLine > 0)
        object.Number("line", command.scriptLine);
    return object;
}

int DeviceFailure(std::string_view where, const char *call, PlxStatus status)
{
    PrintError(where, std::string(call) + ": " + ops::StatusCodeText(status));
    s_lastFailure = ops::Failure{call, status, s_lastError};
    return kExitDevice;
}

} // namespace cli
