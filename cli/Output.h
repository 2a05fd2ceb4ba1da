// Output.h: how mastertest-cli answers: its exit statuses, its error line,
// and the numbers, lines and JSON objects its commands print.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/PlxApi.h"
#include "cli/CommandLine.h"
#include "cli/Json.h"

namespace cli {

enum ExitStatus : int {
    kExitDone = 0,
    kExitMismatch = 1,
    kExitUsage = 2,
    kExitDevice = 3,
    kExitInterrupted = 130,
};

// "mastertest-cli: <where><text>" on standard error.
void PrintError(std::string_view where, std::string_view text);
// "0x204 (the card refused to open)".
std::string StatusName(PlxStatus status);
// A device call that did not answer OK: its message, and kExitDevice.
int DeviceFailure(std::string_view where, const char *call, PlxStatus status);

// Upper-case hexadecimal with at least `digits` digits.
std::string Hex(std::uint32_t value, int digits);
std::vector<std::string> HexWords(const std::uint32_t *words, int count);
void PrintLines(const std::vector<std::string> &lines);
void PrintJson(const JsonObject &object);
// A command's JSON object, with its "command" field.
JsonObject CommandObject(const Command &command);

} // namespace cli
