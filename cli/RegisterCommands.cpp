// RegisterCommands.cpp: the register commands: operands to a request, the
// job run, its result printed as i2c-tools print it (or as one JSON object).
#include "cli/RegisterCommands.h"

#include <cstdio>

#include "cli/Output.h"
#include "ops/I2cDump.h"
#include "ops/I2cGet.h"
#include "ops/I2cNack.h"
#include "ops/I2cSet.h"

namespace cli {

namespace {

// The fields every register command's object starts with.
JsonObject ChipObject(const Command &command)
{
    JsonObject object = CommandObject(command);
    object.Text("address", Hex2(command.chip)).Number("addressValue", command.chip);
    if (command.registerAddress)
        object.Text("register", Hex2(*command.registerAddress)).Number("registerValue", *command.registerAddress);
    return object;
}

// A refused byte: the error line, and with --json the command's object
// carrying it. Exit status 3.
int Refused(const Command &command, std::string_view where, const std::string &job)
{
    const std::optional<std::uint8_t> reg =
        command.registerAddress ? std::optional<std::uint8_t>(std::uint8_t(*command.registerAddress)) : std::nullopt;
    PrintError(where, job + ": " + ops::I2cChipRefusalText(std::uint8_t(command.chip), reg));
    if (command.json)
        PrintFailedJson(ChipObject(command), kExitDevice);
    return kExitDevice;
}

} // namespace

int I2cGet(const Command &command, const ops::BusMaster &master, std::string_view where)
{
    ops::I2cGetRequest request;
    request.chip = std::uint8_t(command.chip);
    if (command.registerAddress)
        request.reg = std::uint8_t(*command.registerAddress);
    request.mode = command.registerMode != 0 ? command.registerMode : command.registerAddress ? 'b' : 0;
    request.length = command.blockLength;
    const ops::I2cGetResult result = ops::GetI2c(master, request);
    if (result.error)
        return PrintFailure(where, "i2c-get", result.error);
    if (!result.acknowledged)
        return Refused(command, where, "i2c-get");
    const std::string text = ops::I2cGetText(request, result);
    if (command.json) {
        JsonObject object = ChipObject(command);
        object.Text("mode", std::string(1, request.mode != 0 ? request.mode : 'b')).Text("text", text);
        if (request.mode != 'i')
            object.Number("value", result.value);
        PrintJson(object.Raw("bytes", JsonBytes(result.bytes)));
    } else {
        std::printf("%s\n", text.c_str());
    }
    return kExitDone;
}

int I2cSet(const Command &command, const ops::BusMaster &master, std::string_view where)
{
    ops::I2cSetRequest request;
    request.chip = std::uint8_t(command.chip);
    request.reg = std::uint8_t(command.registerAddress.value_or(0));
    request.values = command.values;
    request.mode = command.registerMode;
    const ops::I2cTransferResult result = ops::SetI2c(master, request);
    if (result.error)
        return PrintFailure(where, "i2c-set", result.error);
    if (result.nackMessage != 0)
        return Refused(command, where, "i2c-set");
    JsonObject object = ChipObject(command);
    std::vector<std::int64_t> values(command.values.begin(), command.values.end());
    object.Text("mode", std::string(1, ops::I2cSetMode(request))).Raw("values", JsonNumbers(values));
    if (!command.readBack) {
        if (command.json)
            PrintJson(object);
        return kExitDone;
    }
    // -r: read back as i2cset -r does, in its words.
    ops::I2cGetRequest get;
    get.chip = request.chip;
    get.reg = request.reg;
    get.mode = ops::I2cSetMode(request);
    const ops::I2cGetResult back = ops::GetI2c(master, get);
    if (back.error)
        return PrintFailure(where, "i2c-set", back.error);
    const int digits = get.mode == 'w' ? 4 : 2;
    const unsigned written = command.values[0];
    char line[96];
    int status = kExitDone;
    if (!back.acknowledged) {
        std::snprintf(line, sizeof line, "Warning - readback failed");
        status = kExitDevice;
    } else if (back.value != written) {
        std::snprintf(line, sizeof line, "Warning - data mismatch - wrote 0x%0*x, read back 0x%0*x", digits, written,
                      digits, unsigned(back.value));
        status = kExitMismatch;
    } else {
        std::snprintf(line, sizeof line, "Value 0x%0*x written, readback matched", digits, written);
    }
    if (status != kExitDone)
        KeepError(std::string("i2c-set: ") + line); // a script's report names it
    if (command.json) {
        object.Bool("readBackMatched", status == kExitDone);
        if (back.acknowledged)
            object.Number("readBack", back.value);
        if (status == kExitDone)
            PrintJson(object);
        else
            PrintFailedJson(object, status);
    } else {
        std::printf("%s\n", line);
    }
    return status;
}

int I2cDump(const Command &command, const ops::BusMaster &master, std::string_view where)
{
    ops::I2cDumpRequest request;
    request.chip = std::uint8_t(command.chip);
    request.mode = command.registerMode != 0 ? command.registerMode : 'b';
    request.first = command.rangeFirst;
    request.last = command.rangeLast;
    if (command.registerMode == 0 && !command.json)
        std::fputs("No size specified (using byte-data access)\n", stderr); // as i2cdump says it
    const ops::I2cDumpResult result = ops::DumpI2c(master, request);
    if (result.error)
        return PrintFailure(where, "i2c-dump", result.error);
    if (command.json) {
        // Per register in range its byte (or word), null where refused.
        std::vector<std::string> values;
        const auto &read = request.mode == 'w' ? result.words : result.bytes;
        for (std::uint32_t reg = request.first; reg <= request.last; ++reg)
            values.push_back(read[reg] >= 0 ? std::to_string(read[reg]) : "null");
        PrintJson(ChipObject(command)
                      .Text("mode", std::string(1, request.mode))
                      .Number("first", request.first)
                      .Number("last", request.last)
                      .Raw(request.mode == 'w' ? "words" : "bytes", JsonList(values)));
    } else {
        std::fputs(ops::I2cDumpTable(request, result).c_str(), stdout);
    }
    return kExitDone;
}

} // namespace cli
