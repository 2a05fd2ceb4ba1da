// CommandOperands.h: each command's operands read into its Command, as the
// rows of the command table name them: the words after the command's name,
// checked and refused in the command's own terms before anything runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"

namespace cli {

// The operands of one parsed line, with what the options set.
class OperandWords {
public:
    OperandWords(const CommandRow &row, std::vector<std::string> words, Command &command, bool masterGiven,
                 bool portGiven)
        : row(row), words(std::move(words)), command(command), masterGiven(masterGiven), portGiven(portGiven)
    {
    }

    // The first refusal is kept.
    void Error(std::string text);
    // Exactly `wanted` operands, else the refusal with the usage line.
    bool Count(std::size_t wanted);
    const std::string &Refusal() const { return m_error; }

    const CommandRow &row;
    std::vector<std::string> words;
    Command &command;
    const bool masterGiven; // -m was given
    const bool portGiven;   // jtag-server --port was given

private:
    std::string m_error;
};

// The rules of the table's rows.
bool TakeNoOperand(OperandWords &words);
bool TakeControlValue(OperandWords &words);    // ctrl HEX
bool TakePath(OperandWords &words);            // write FILE, run SCRIPT
bool TakeBytes(OperandWords &words);           // i2c, tdi, tms BYTE...
bool TakeReadCount(OperandWords &words);       // i2c-read COUNT
bool TakeReadWords(OperandWords &words);       // expect read WORD... [empty]
bool TakeStatusWord(OperandWords &words);      // expect status WORD
bool TakeScanRange(OperandWords &words);       // i2c-scan [FIRST [LAST]]
bool TakeMessages(OperandWords &words);        // i2c-transfer MESSAGE...
bool TakeEepromAction(OperandWords &words);    // eeprom read|write|verify FILE
bool TakeServerEndpoint(OperandWords &words);  // jtag-server
bool TakeRegisterRead(OperandWords &words);    // i2c-get ADDR [REG [MODE [LENGTH]]]
bool TakeRegisterWrite(OperandWords &words);   // i2c-set ADDR REG [VALUE]... [MODE]
bool TakeRegisterDump(OperandWords &words);    // i2c-dump ADDR [MODE]
bool TakeServedMasters(OperandWords &words);   // i2c-dev

// "\"word\"", as the refusals quote a word.
std::string Quoted(std::string_view word);

} // namespace cli
