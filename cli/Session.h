// Session.h: one run of mastertest-cli on the bench: the cards found as
// the console finds them at start-up, each opened when a command first
// works on it, the card a command works on and its master, and the
// commands themselves, each calling the operation (ops/) that the
// console's button calls.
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

// The card a command works on, and its master -m N.
struct CardTarget {
    std::uint32_t card;
    ops::MasterRef master;
};

// The console's buttons that build a frame from bytes or a count.
enum class FrameButton { I2c, I2cRead, Tdi, Tms };

class Session {
public:
    // Finds the cards (the console's scan of buses 0-3) and opens none:
    // each is opened, with the init of its masters, by the first command
    // that works on it (Execute), so that a command on one card never
    // locks or writes another. Unlike the console it does not reset
    // master 1: a session must not empty the receiver FIFO an earlier one
    // filled. A card another process holds is waited for up to
    // `waitSeconds` at its open (--wait).
    void Start(std::uint32_t waitSeconds = 0);

    // Runs one command by its row of the command table: the cards opened
    // and the card selected as the row asks, then its run function; `where`
    // ("script:12: ") goes before its messages. Returns its exit status.
    int Execute(const Command &command, std::string_view where = {});

    // What the last expect line compared, as text: the values it expected
    // and those it read (empty when it read nothing).
    struct Comparison {
        std::string expected;
        std::string actual;
    };
    const Comparison &LastComparison() const { return m_comparison; }

    // The commands of the session, as the rows of the command table run
    // them (Commands.cpp); each returns its exit status.
    int List(const Command &command, std::string_view where);
    int Probe(const Command &command, std::string_view where); // ProbeCommand.cpp
    int Reset(const Command &command, const CardTarget &target, std::string_view where);
    int Status(const Command &command, const CardTarget &target, std::string_view where);
    int Read(const Command &command, const CardTarget &target, std::string_view where);
    int Ctrl(const Command &command, const CardTarget &target, std::string_view where);
    // `target` null: the frame is built without a card (no --send, no --buffer).
    int BuildFrame(const Command &command, const CardTarget *target, std::string_view where, FrameButton button);
    int Write(const Command &command, const CardTarget &target, std::string_view where); // FifoLoopCommand.cpp
    int ExpectRead(const Command &command, const CardTarget &target, std::string_view where);
    int ExpectStatus(const Command &command, const CardTarget &target, std::string_view where);
    int Selftest(const Command &command, const CardTarget &target, std::string_view where); // SelftestCommand.cpp
    int JtagServer(const Command &command, const CardTarget &target, std::string_view where);
    int I2cDev(const Command &command, const CardTarget &target, std::string_view where); // I2cDevCommand.cpp

private:
    // The card the command works on, or an exit status and its message.
    int Select(const Command &command, std::string_view where, CardTarget &target);
    int SelectedIndex(const Command &command) const;
    // Opens those of the cards `indices` whose open was not tried yet.
    void Open(std::span<const std::uint32_t> indices);
    std::string PositionOf(std::uint32_t card) const;

    // The two reads, or the exit status of their failure.
    int ReadStatusWord(const CardTarget &target, std::string_view where, std::uint32_t &value);
    int ReadFifo(const CardTarget &target, std::string_view where, std::span<std::uint32_t, DALVO_FIFO_READ_WORDS> words);

    ops::CardSet m_cards;
    Comparison m_comparison;
    bool m_choiceTold = false; // which card, of several, the session took without -s
    std::uint32_t m_waitSeconds = 0; // --wait
    // The frame the buttons build, as the console's g_frameWords.
    std::array<std::uint32_t, DALVO_FRAME_WORDS> m_frame{};
    BufferRef m_bufferRef{};
};

} // namespace cli
