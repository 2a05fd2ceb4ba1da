// Output.h: how mastertest-cli answers: its exit statuses, its error line
// (and with --json its error object), and the numbers, lines and JSON
// objects its commands print, one JSON object a line (JSON Lines).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/PlxApi.h"
#include "cli/CommandLine.h"
#include "cli/Json.h"
#include "ops/Failure.h"

namespace cli {

enum ExitStatus : int {
    kExitDone = 0,
    kExitMismatch = 1,
    kExitUsage = 2,
    kExitDevice = 3,
    kExitOutput = 4,
    kExitInterrupted = 130,
};

// What each exit status means: --help lists them from here, the manual
// and the README in the same words.
struct ExitMeaning {
    int status;
    const char *meaning;
};
inline constexpr ExitMeaning kExitMeanings[] = {
    {kExitDone, "done, every expectation held"},
    {kExitMismatch, "an expectation did not hold"},
    {kExitUsage, "bad usage or input"},
    {kExitDevice, "no card to work on (none found, or the one -s names absent or not open), or a device call "
                  "failed"},
    {kExitOutput, "standard output could not be written"},
    {kExitInterrupted, "a write loop stopped by Ctrl+C"},
};

// "mastertest-cli: <where><text>" on standard error. The last such line is
// kept for the command's JSON error object.
void PrintError(std::string_view where, std::string_view text);
// Keeps `text` as the error line, as PrintError does, for an error whose
// message is on standard error already.
void KeepError(std::string_view text);
// Drops the kept error line, before the next command runs.
void ForgetError();
// The kept error line, without the program's name ("" when none).
const std::string &LastError();
// "mastertest-cli: <where><job>: <failure's text>", as PrintError; a
// refused call's name and status are kept with the line for the JSON
// error object. Returns kExitDevice.
int PrintFailure(std::string_view where, std::string_view job, const ops::Failure &failure);
// With --json, a command that fails also prints one JSON object on
// standard output: {"error": the kept error line, or what the status
// means, "exit": N}, and "line" when it is a script's; when the line is a
// refused device call's, "call", "status" (as ops::StatusCodeText writes it) and
// "statusValue" (its code) too.
void PrintErrorObject(int status, int scriptLine = 0);
// A command's result object that carries its own failure: the kept error
// line as "error" (with a refused call's fields, as above) and the status
// as "exit" are added, and the error object that would follow is left
// out, so a failed result is one object.
void PrintFailedJson(JsonObject object, int status);
// A command that printed the error objects of its failures itself (a
// script: one a failed line) leaves out the one that would follow.
void MarkErrorObjectPrinted();

// A long text (a help) on standard output, whose write error FlushOutput
// then names.
void PrintText(std::string_view text);
// Standard output flushed: kExitDone, or on a write error (a full disk, a
// closed descriptor) its error line and kExitOutput.
int FlushOutput();
// A standard stream the tool was started without (closed, as >&- does)
// gets /dev/null opened the other way: writes and reads to it fail as on
// a closed one, and no file the tool opens later takes its number.
// Standard output to a file or a pipe gets a buffer of 64 KiB.
void HoldStandardStreams();
// A device call that did not answer OK: its message ("CALL: " and
// ops::StatusCodeText), kept with the call and status as PrintFailure keeps them,
// and kExitDevice.
int DeviceFailure(std::string_view where, const char *call, PlxStatus status);

// Upper-case hexadecimal with at least `digits` digits.
std::string Hex(std::uint32_t value, int digits);
// "0x5a": a chip address or a byte as the I2C tools print it.
std::string Hex2(unsigned value);
std::vector<std::string> HexWords(const std::uint32_t *words, int count);
void PrintLines(const std::vector<std::string> &lines);
void PrintJson(const JsonObject &object);
// A command's JSON object, with its "command" field and its script line.
JsonObject CommandObject(const Command &command);

} // namespace cli
