// Session.h: one run of mastertest-cli on the bench: the cards found and
// opened as the console opens them at start-up, the card a command works
// on and its master, and the commands themselves, each calling the
// operation (ops/) that the console's button calls.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "cli/Output.h"
#include "devices/Dalvo.h"
#include "devices/PlxApi.h"
#include "ops/Cards.h"

namespace cli {

class Session {
public:
    // Finds the cards (the console's scan of buses 0-3), opens the first
    // four and initialises their four masters, with the console's calls.
    // Unlike the console it does not reset master 1: a session must not
    // empty the receiver FIFO an earlier one filled. `open` false: the cards
    // are scanned and none is opened (probe, which writes nothing).
    void Start(bool open = true);

    // Runs one command; `where` ("script:12: ") goes before its messages.
    // Returns its exit status.
    int Execute(const Command &command, std::string_view where = {});

    // What the last expect line compared, as text: the values it expected
    // and those it read (empty when it read nothing).
    struct Comparison {
        std::string expected;
        std::string actual;
    };
    const Comparison &LastComparison() const { return m_comparison; }

private:
    // The card a command works on, and its master -m N.
    struct Target {
        std::uint32_t card;
        ops::MasterRef master;
    };
    // The card the command works on, or an exit status and its message.
    int Select(const Command &command, std::string_view where, Target &target);
    int SelectedIndex(const Command &command) const;
    std::string PositionOf(std::uint32_t card) const;

    int List(const Command &command, std::string_view where);
    int Reset(const Command &command, const Target &target, std::string_view where);
    int Status(const Command &command, const Target &target, std::string_view where);
    int Read(const Command &command, const Target &target, std::string_view where);
    int Ctrl(const Command &command, const Target &target, std::string_view where);
    int BuildFrame(const Command &command, const Target *target, std::string_view where);
    int Write(const Command &command, const Target &target, std::string_view where);
    int ExpectRead(const Command &command, const Target &target, std::string_view where);
    int ExpectStatus(const Command &command, const Target &target, std::string_view where);
    int Probe(const Command &command, std::string_view where); // ProbeCommand.cpp
    int Selftest(const Command &command, const Target &target); // SelftestCommand.cpp

    // The two reads, or the exit status of their failure.
    int ReadStatusWord(const Target &target, std::string_view where, std::uint32_t &value);
    int ReadFifo(const Target &target, std::string_view where, std::span<std::uint32_t, DALVO_FIFO_READ_WORDS> words);

    ops::CardSet m_cards;
    Comparison m_comparison;
    bool m_choiceTold = false; // which card, of several, the session took without -s
    // The frame the buttons build, as the console's g_frameWords.
    std::array<std::uint32_t, DALVO_FRAME_WORDS> m_frame{};
    BufferRef m_bufferRef{};
};

} // namespace cli
