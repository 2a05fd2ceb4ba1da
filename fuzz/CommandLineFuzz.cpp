// CommandLineFuzz.cpp: fuzz target for mastertest-cli's command parse (the
// shell's words and a script's lines). The input is split into words at
// blanks and line ends; whatever it holds, a command that parses stays in
// the bounds the tool promises, and a refusal says why.
#include <cstdint>
#include <string>
#include <vector>

#include "board/Boards.h"
#include "cli/CommandLine.h"
#include "fuzz/FuzzCheck.h"
#include "ops/LoopPacer.h"
#include "rules/HexText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == ' ' || c == '\n' || c == '\t') {
            if (!words.back().empty())
                words.emplace_back();
        } else {
            words.back() += c;
        }
    }
    if (words.back().empty())
        words.pop_back();

    const cli::CommandLine parsed = cli::ParseCommandLine(words);
    switch (parsed.action) {
    case cli::CommandLine::Action::Error:
        FUZZ_CHECK(!parsed.error.empty() && parsed.error.find('\n') == std::string::npos,
                   "a refusal of one line is expected: \"%s\"", parsed.error.c_str());
        break;
    case cli::CommandLine::Action::Execute: {
        const cli::Command &c = parsed.command;
        const std::string name = c.row->name;
        FUZZ_CHECK(c.bytes.size() <= std::size_t(kByteListCapacity), "%zu bytes taken", c.bytes.size());
        FUZZ_CHECK(c.loops >= 1 && c.loops <= cli::kMaxLoops, "%u loops taken", c.loops);
        FUZZ_CHECK(c.ms >= 1 && c.ms <= kMaxMsPerLoop, "%u ms/loop taken", c.ms);
        FUZZ_CHECK(c.words.size() <= 32, "%zu words to expect", c.words.size());
        FUZZ_CHECK(c.master >= 1 && c.master <= std::uint32_t(kMastersPerBoard), "master %u taken", c.master);
        if (name == "i2c-read")
            FUZZ_CHECK(c.value <= cli::kMaxI2cReadBytes, "a read of %u bytes taken", c.value);
        if (name == "ctrl")
            FUZZ_CHECK(c.value <= cli::kMaxCtrlValue, "control value %X taken", c.value);
        if (c.card)
            FUZZ_CHECK(c.card->bus <= 0xFF && c.card->slot <= 0x1F, "card %X:%X taken", c.card->bus, c.card->slot);
        if (name == "write" || name == "run")
            FUZZ_CHECK(!c.path.empty(), "no path taken");
        (void)cli::HelpText(c.row);
        break;
    }
    case cli::CommandLine::Action::Help: (void)cli::HelpText(parsed.helpCommand); break;
    case cli::CommandLine::Action::Version: break;
    }
    return 0;
}
