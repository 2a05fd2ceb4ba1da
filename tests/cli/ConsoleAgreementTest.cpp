// ConsoleAgreementTest.cpp: the tool and the console make the same device
// calls for the same inputs. Each script of tests/cli/scripts runs in
// mastertest-cli (traced to a file) and, line by line, on the real main
// dialog through the buttons a person would press (its journal); the two
// records must match line for line, times left out. The console's start-up
// also resets master 1 of each card and converts "plx-i2c.txt"; the tool
// does neither, and the rest of the start-up must match too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "dialog/ControlIds.h"
#include "tests/cli/ToolRun.h"
#include "tests/support/MainDialogFixture.h"

namespace {

namespace fs = std::filesystem;

// Turns script lines into button presses and sets the journal they leave against the trace of a
// tool run on the same script. SetUp starts the dialog and keeps the start-up calls apart, because
// the tool's trace holds start-up and script in one sequence. ExpectSameCalls then runs the tool,
// parses the script line by line and hands each command to Press, which uses HexList for byte
// lists and FifoWrite for sending. One dialog serves the whole script, so typed text, the reset
// checkbox and the frame carry over from one command to the next.
std::string HexList(const std::vector<std::uint8_t> &bytes)
{
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // The longest piece is a line end, two digits and the closing zero, 4 of the 8 bytes. A0
        // 00 12 becomes A0, 00 and 12 on three lines with no line end after the last; an empty
        // list gives an empty text.
        char line[8];
        std::snprintf(line, sizeof line, "%s%02X", text.empty() ? "" : "\n", byte);
        text += line;
    }
    return text;
}

std::vector<std::string> WordsOf(const std::string &line)
{
    std::vector<std::string> words;
    std::string word;
    // Everything from the first '#' on is dropped, and without one find gives npos, so the whole
    // line is kept. The added space closes the last word, which would otherwise never be pushed:
    // "i2c A0 # x" gives i2c and A0. A line that is blank or all comment gives no words.
    for (const char c : line.substr(0, line.find('#')) + " ") {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

class ConsoleAgreement : public testsupport::MainDialogTest {
protected:
    void SetUp() override
    {
        MainDialogTest::SetUp();
        Start();
        // FifoWrite does not type this value itself, so a frame sent by --send uses what stands
        // here: 1 ms until a write command types its own.
        TypeText(ids::kMsPerLoop, "1");
        // Kept before the journal is cleared; after that, Lines() holds the calls of the script
        // alone.
        startup_ = Lines();
        bench::ClearJournal();
    }

    void FifoWrite(std::uint32_t loops, bool resetEach)
    {
        TypeText(ids::kLoopCount, std::to_string(loops));
        // A click flips the checkbox and its state outlasts the command, so it is clicked just
        // when the dialog's flag differs from the wanted one.
        if (dialog_->m_resetEveryLoop != (resetEach ? 1 : 0))
            Click(ids::kResetEveryLoop);
        Click(ids::kFifoWrite);
        // The text on the reset button tells that the loop ran to its end. A fatal failure here
        // returns from FifoWrite alone; the caller goes on with the next line of the script.
        ASSERT_EQ(Text(ids::kResetBoard), "Cycle completed   (Reset button)");
    }

    // One command of a script, done with the console's controls.
    void Press(const cli::Command &command)
    {
        const std::string name = command.row->name;
        if (name == "i2c") {
            TypeText(ids::kI2cText, HexList(command.bytes));
            Click(command.buffer ? ids::kWriteI2cBuffer : ids::kI2cToFrame);
        } else if (name == "i2c-read") {
            TypeText(ids::kI2cReadCount, std::to_string(command.value));
            Click(ids::kReadI2cBuffer);
        } else if (name == "tdi" || name == "tms") {
            const bool tdi = name == "tdi";
            TypeText(ids::kJtagText, HexList(command.bytes));
            Click(command.buffer ? (tdi ? ids::kWriteTdiBuffer : ids::kWriteTmsBuffer)
                                 : (tdi ? ids::kTdiToFrame : ids::kTmsToFrame));
        } else if (name == "status" || name == "expect status") {
            Click(ids::kStatusRead);
        } else if (name == "read" || name == "expect read") {
            Click(ids::kFifoRead);
        } else if (name == "ctrl") {
            char text[8];
            std::snprintf(text, sizeof text, "%02X", command.value);
            TypeText(ids::kCtrlText, text);
            Click(ids::kCtrlWrite);
        } else if (name == "reset") {
            Click(ids::kResetBoard);
        } else if (name == "write") {
            files_.Answer(command.path);
            Click(ids::kOpenFrameFile);
            TypeText(ids::kMsPerLoop, std::to_string(command.ms));
            FifoWrite(command.loops, command.resetEach);
        } else {
            FAIL() << "no console button for " << name;
        }
        if (command.send)
            FifoWrite(1, false);
    }

    void ExpectSameCalls(const fs::path &script)
    {
        SCOPED_TRACE(script.filename().string());
        // The tool.
        const fs::path trace = dir_ / "tool-trace";
        // Takes away the trace of an earlier call, so that old lines can't be read as this run's;
        // a missing file is no error.
        fs::remove(trace);
        const auto result = testsupport::RunTool({"run", script.string()}, {"MASTERTEST_TRACE=" + trace.string()});
        ASSERT_EQ(result.exit, 0) << result.err;
        std::vector<std::string> tool;
        std::ifstream file(trace);
        // Cuts each line after its first space. A line without a space stays whole, since npos + 1
        // wraps round to 0.
        for (std::string line; std::getline(file, line);)
            tool.push_back(line.substr(line.find(' ') + 1)); // time left out

        // The console, line by line.
        std::ifstream lines(script);
        for (std::string line; std::getline(lines, line);) {
            const std::vector<std::string> words = WordsOf(line);
            if (words.empty())
                continue;
            const cli::CommandLine parsed = cli::ParseCommandLine(words);
            // Press needs a command that is to be executed; a line that parses to another action,
            // such as a mistyped one, stops the comparison and is shown.
            ASSERT_EQ(parsed.action, cli::CommandLine::Action::Execute) << line;
            Press(parsed.command);
        }
        const std::vector<std::string> console = Lines();

        std::vector<std::string> startup = startup_;
        // Filters the console's start-up by function name, the "(" ending the name. The script's
        // own calls are not filtered, so a reset command still has to match.
        std::erase_if(startup, [](const std::string &line) {
            return line.rfind("VizuvaduridReset(", 0) == 0 || line.rfind("I2ctoDalvo(", 0) == 0;
        });
        // Guards the two slices below: with fewer tool lines than start-up lines, begin() +
        // startup.size() would lie past the end. With 10 start-up lines and 14 tool lines, the
        // first 10 are held against the start-up and the last 4 against the script.
        ASSERT_GE(tool.size(), startup.size());
        EXPECT_EQ(std::vector<std::string>(tool.begin(), tool.begin() + std::ptrdiff_t(startup.size())), startup);
        EXPECT_EQ(std::vector<std::string>(tool.begin() + std::ptrdiff_t(startup.size()), tool.end()), console);
    }

    std::vector<std::string> startup_;
};

// Each worked example of docs/bench.md, in its own test (a fresh bench).
class ConsoleAgreementScript : public ConsoleAgreement, public testing::WithParamInterface<std::string> {};

TEST_P(ConsoleAgreementScript, SameDeviceCallsAsTheConsole)
{
    ExpectSameCalls(fs::path(MASTERTEST_SOURCE_DIR) / "tests/cli/scripts" / GetParam());
}

INSTANTIATE_TEST_SUITE_P(BenchExamples, ConsoleAgreementScript,
                         testing::Values("eeprom-write-read.txt", "eeprom-buffer-write.txt", "absent-device.txt",
                                         "idcode.txt", "bypass.txt", "loopback.txt"),
                         [](const testing::TestParamInfo<std::string> &info) {
                             // Test names may hold letters, digits and underscores, so the
                             // extension goes and dashes change: "eeprom-write-read.txt" becomes
                             // eeprom_write_read.
                             std::string name = info.param.substr(0, info.param.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_F(ConsoleAgreement, BufferWritesResetsAndTheWriteLoop)
{
    const fs::path frame = dir_ / "frame.txt";
    std::ofstream(frame) << "DA010003\n00000001\n41404180\n40404040\n00C04D40\n";
    const fs::path script = dir_ / "script.txt";
    // Covers what the example scripts may not: empty byte lists, a read count of 0, and a write
    // with --reset-each followed by one without, which makes FifoWrite tick the checkbox and then
    // clear it again. WordsOf splits at spaces and cuts at '#', so the frame's path may hold
    // neither.
    std::ofstream(script) << "tdi --buffer 01 02 03\n"
                             "tms --buffer 1F --send\n"
                             "i2c --buffer A0\n"
                             "i2c --buffer\n"
                             "i2c\n"
                             "i2c-read 0\n"
                             "reset\n"
                             "write " << frame.string() << " --loops 3 --ms 2 --reset-each\n"
                             "write " << frame.string() << " --loops 2 --ms 1\n"
                             "status\n"
                             "read\n";
    ExpectSameCalls(script);
}

} // namespace
