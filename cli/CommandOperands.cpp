// CommandOperands.cpp: each command's operands checked and read into its
// Command (numbers, chip addresses, modes, the EEPROM's geometry).
#include "cli/CommandOperands.h"

#include <cstdio>
#include <string_view>

#include "cli/Operands.h"
#include "ops/Eeprom.h"
#include "ops/I2cDump.h"
#include "ops/I2cGet.h"
#include "ops/I2cRegisters.h"
#include "ops/I2cSet.h"
#include "ops/Xvc.h"
#include "rules/HexText.h"

namespace cli {

namespace {

// The EEPROM's base address and range, refused before any bus traffic.
bool TakeEepromGeometry(OperandWords &words)
{
    Command &command = words.command;
    const ops::EepromType &type = *ops::FindEepromType(command.eepromType);
    if (std::string fault = ops::EepromAddressFault(type, command.eepromAddress); !fault.empty()) {
        words.Error("eeprom --addr: " + fault);
        return false;
    }
    const std::uint32_t size =
        command.eepromSize.value_or(command.eepromOffset < type.size ? type.size - command.eepromOffset : 0);
    if (std::string fault = ops::EepromRangeFault(type, command.eepromOffset, size); !fault.empty()) {
        words.Error("eeprom: " + fault);
        return false;
    }
    if (command.json && command.operands[0] == "read" && command.operands[1] == "-") {
        words.Error("eeprom read -: the image and --json would share standard output");
        return false;
    }
    return true;
}

// An address operand of the i2c-tools commands: 0x08-0x77 (-a: 0x00-0x7F).
bool TakeChip(OperandWords &words, const std::string &word, std::uint32_t &chip)
{
    const bool all = words.command.allAddresses;
    if (!ops::ReadI2cToolsNumber(word, 0x7F, chip) || chip < ops::FirstChipAddress(all) ||
        chip > ops::LastChipAddress(all)) {
        char range[32];
        std::snprintf(range, sizeof range, "0x%02x to 0x%02x", unsigned(ops::FirstChipAddress(all)),
                      unsigned(ops::LastChipAddress(all)));
        words.Error(std::string(words.row.name) + ": " + Quoted(word) + ": a chip address is a number from " + range +
                    (all ? "" : " (-a: 0x00 to 0x7f)") + "; the bus is the master, -m N, not an operand");
        return false;
    }
    return true;
}

bool TakeByteNumber(OperandWords &words, const std::string &word, const char *what, std::uint32_t max,
                    std::uint32_t &value)
{
    if (ops::ReadI2cToolsNumber(word, max, value))
        return true;
    words.Error(std::string(words.row.name) + ": " + Quoted(word) + ": " + what);
    return false;
}

bool TakeMode(OperandWords &words, const std::string &word, const char *allowed)
{
    if (std::string fault = ops::I2cModeFault(words.row.name, word, allowed); !fault.empty()) {
        words.Error(std::move(fault));
        return false;
    }
    words.command.registerMode = word[0];
    return true;
}

} // namespace

std::string Quoted(std::string_view word)
{
    return "\"" + std::string(word) + "\"";
}

void OperandWords::Error(std::string text)
{
    if (m_error.empty())
        m_error = std::move(text);
}

bool OperandWords::Count(std::size_t wanted)
{
    if (words.size() == wanted)
        return true;
    Error(std::string(row.name) + (words.size() < wanted ? ": missing operand" : ": too many operands") +
          " (usage: " + row.name + (*row.synopsis ? " " : "") + row.synopsis + ")");
    return false;
}

bool TakeNoOperand(OperandWords &words)
{
    return words.Count(0);
}

bool TakeControlValue(OperandWords &words)
{
    if (!words.Count(1))
        return false;
    if (!ReadHexOperand(words.words[0], kMaxCtrlValue, words.command.value)) {
        words.Error("ctrl: " + Quoted(words.words[0]) + " is not a control value (hexadecimal, 00 to FF)");
        return false;
    }
    return true;
}

bool TakePath(OperandWords &words)
{
    if (!words.Count(1))
        return false;
    words.command.path = words.words[0];
    return true;
}

bool TakeBytes(OperandWords &words)
{
    if (words.words.size() > std::size_t(kByteListCapacity)) {
        words.Error(std::string(words.row.name) + ": " + std::to_string(words.words.size()) +
                    " bytes, a byte list holds " + std::to_string(kByteListCapacity));
        return false;
    }
    for (const std::string &word : words.words) {
        std::uint32_t value = 0;
        if (!ReadHexOperand(word, 0xFF, value)) {
            words.Error(std::string(words.row.name) + ": " + Quoted(word) + " is not a hexadecimal byte (00 to FF)");
            return false;
        }
        words.command.bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

bool TakeReadCount(OperandWords &words)
{
    if (!words.Count(1))
        return false;
    if (!ReadDecimal(words.words[0], 0, kMaxI2cReadBytes, words.command.value)) {
        words.Error("i2c-read: " + Quoted(words.words[0]) + " is not a byte count from 0 to " +
                    std::to_string(kMaxI2cReadBytes) + " (decimal)");
        return false;
    }
    return true;
}

bool TakeReadWords(OperandWords &words)
{
    Command &command = words.command;
    std::vector<std::string> &operands = words.words;
    if (!operands.empty() && operands.back() == "empty") {
        command.restEmpty = true;
        operands.pop_back();
    }
    if (operands.empty() && !command.restEmpty) {
        words.Error("expect read: no word to compare (usage: expect read WORD... [empty])");
        return false;
    }
    if (operands.size() > 32) {
        words.Error("expect read: " + std::to_string(operands.size()) + " words, a read gives 32");
        return false;
    }
    for (const std::string &word : operands) {
        std::uint32_t value = 0;
        if (!ReadHexOperand(word, 0xFFFFFFFF, value)) {
            words.Error("expect read: " + Quoted(word) + " is not a hexadecimal word");
            return false;
        }
        command.words.push_back(value);
    }
    return true;
}

bool TakeStatusWord(OperandWords &words)
{
    if (!words.Count(1))
        return false;
    if (!ReadHexOperand(words.words[0], 0xFFFFFFFF, words.command.value)) {
        words.Error("expect status: " + Quoted(words.words[0]) + " is not a hexadecimal word");
        return false;
    }
    return true;
}

bool TakeScanRange(OperandWords &words)
{
    Command &command = words.command;
    const std::vector<std::string> &operands = words.words;
    if (operands.size() > 2)
        return words.Count(2);
    const std::uint32_t low = ops::FirstChipAddress(command.allAddresses);
    const std::uint32_t high = ops::LastChipAddress(command.allAddresses);
    command.scanFirst = low;
    command.scanLast = high;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        std::uint32_t value = 0;
        const std::uint32_t from = i == 0 ? low : command.scanFirst;
        if (!ops::ReadI2cToolsNumber(operands[i], 0x7F, value) || value < from || value > high) {
            char range[16];
            std::snprintf(range, sizeof range, "0x%02x-0x%02x", unsigned(from), unsigned(high));
            words.Error(std::string("i2c-scan: ") + (i == 0 ? "FIRST " : "LAST ") + Quoted(operands[i]) +
                        " out of range (" + range + ")" +
                        (operands.size() == 1 ? "; the bus is the master, -m N, not an operand" : ""));
            return false;
        }
        (i == 0 ? command.scanFirst : command.scanLast) = value;
    }
    return true;
}

bool TakeMessages(OperandWords &words)
{
    if (words.words.empty())
        return words.Count(1);
    words.command.operands = words.words;
    return true;
}

bool TakeEepromAction(OperandWords &words)
{
    if (!words.Count(2))
        return false;
    const std::string &action = words.words[0];
    if (action != "read" && action != "write" && action != "verify") {
        words.Error("eeprom " + Quoted(action) + ": eeprom read, write or verify");
        return false;
    }
    words.command.operands = words.words;
    return TakeEepromGeometry(words);
}

bool TakeServerEndpoint(OperandWords &words)
{
    Command &command = words.command;
    if (!command.unixPath.empty() && (words.portGiven || !command.listen.empty())) {
        words.Error("jtag-server: --unix or --port/--listen, not both");
        return false;
    }
    if (command.xvc && !words.portGiven)
        command.port = ops::kXvcPort;
    return words.Count(0);
}

bool TakeRegisterRead(OperandWords &words)
{
    Command &command = words.command;
    const std::vector<std::string> &operands = words.words;
    if (operands.empty() || operands.size() > 4)
        return words.Count(operands.empty() ? 1 : 4);
    if (!TakeChip(words, operands[0], command.chip))
        return false;
    if (operands.size() > 1) {
        std::uint32_t reg = 0;
        if (!TakeByteNumber(words, operands[1], "a register is a number from 0x00 to 0xff", 0xFF, reg))
            return false;
        command.registerAddress = reg;
    }
    if (operands.size() > 2 && !TakeMode(words, operands[2], ops::kI2cGetModes))
        return false;
    if (operands.size() > 3) {
        if (command.registerMode != 'i') {
            words.Error("i2c-get: LENGTH goes with mode i");
            return false;
        }
        if (!TakeByteNumber(words, operands[3], "a block length is 1 to 32", 32, command.blockLength) ||
            command.blockLength == 0) {
            words.Error("i2c-get: " + Quoted(operands[3]) + ": a block length is 1 to 32");
            return false;
        }
    }
    return true;
}

bool TakeRegisterWrite(OperandWords &words)
{
    Command &command = words.command;
    const std::vector<std::string> &operands = words.words;
    if (operands.size() < 2)
        return words.Count(2);
    if (!TakeChip(words, operands[0], command.chip))
        return false;
    std::uint32_t reg = 0;
    if (!TakeByteNumber(words, operands[1], "a register is a number from 0x00 to 0xff", 0xFF, reg))
        return false;
    command.registerAddress = reg;
    std::size_t end = operands.size();
    // A last word that is no number is the mode.
    std::uint32_t ignored = 0;
    if (end > 2 && !ops::ReadI2cToolsNumber(operands[end - 1], 0xFFFFFFFF, ignored)) {
        if (!TakeMode(words, operands[end - 1], ops::kI2cSetModes))
            return false;
        --end;
    }
    for (std::size_t i = 2; i < end; ++i) {
        std::uint32_t value = 0;
        if (!TakeByteNumber(words, operands[i], "a value is a number (0x42, 66)", 0xFFFF, value))
            return false;
        command.values.push_back(value);
    }
    ops::I2cSetRequest request;
    request.values = command.values;
    request.mode = command.registerMode;
    if (std::string fault = ops::I2cSetFault(request); !fault.empty()) {
        words.Error(std::move(fault));
        return false;
    }
    const char mode = ops::I2cSetMode(request);
    if (command.readBack && mode != 'b' && mode != 'w') {
        words.Error(std::string("i2c-set: -r reads back modes b and w, not ") + mode);
        return false;
    }
    return true;
}

bool TakeRegisterDump(OperandWords &words)
{
    Command &command = words.command;
    const std::vector<std::string> &operands = words.words;
    if (operands.empty() || operands.size() > 2)
        return words.Count(operands.empty() ? 1 : 2);
    if (!TakeChip(words, operands[0], command.chip))
        return false;
    if (operands.size() > 1 && !TakeMode(words, operands[1], ops::kI2cDumpModes))
        return false;
    ops::I2cDumpRequest request;
    request.mode = command.registerMode != 0 ? command.registerMode : 'b';
    request.first = command.rangeFirst;
    request.last = command.rangeLast;
    if (std::string fault = ops::I2cDumpFault(request); !fault.empty()) {
        words.Error(std::move(fault));
        return false;
    }
    return true;
}

bool TakeServedMasters(OperandWords &words)
{
    const Command &command = words.command;
    if (command.allMasters && words.masterGiven) {
        words.Error("i2c-dev: -m N or --all, not both");
        return false;
    }
    if (command.allMasters && !command.vcd.empty()) {
        words.Error("i2c-dev: --vcd goes with one master, not --all");
        return false;
    }
    return words.Count(0);
}

} // namespace cli
