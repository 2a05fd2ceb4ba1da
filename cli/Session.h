// Session.h: one run of mastertest-cli on the bench: the cards found and
// opened as the console opens them at start-up, the card a command works
// on, and the commands themselves, each making the device calls the
// console's buttons make.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/Boards.h"
#include "cli/CommandLine.h"
#include "cli/Output.h"
#include "devices/Dalvo.h"
#include "devices/PlxApi.h"

namespace cli {

struct CardEntry {
    BoardRecord record{};
    bool openTried = false; // only the first kMaxOpenBoards cards are opened
    PlxStatus openStatus = 0;
    PlxDeviceHandle handle = nullptr;
    MasterDescriptor masters[kMastersPerBoard] = {};
};

class Session {
public:
    // Finds the cards (the console's scan of buses 0-3), opens the first
    // four and initialises their four masters, with the console's calls.
    // Unlike the console it does not reset master 1: a session must not
    // empty the receiver FIFO an earlier one filled.
    void Start();

    // Runs one command; `where` ("script:12: ") goes before its messages.
    // Returns its exit status.
    int Execute(const Command &command, std::string_view where = {});

private:
    struct Target {
        const CardEntry *card;
        PlxDeviceHandle handle;
        MasterDescriptor *master1;
    };
    // The card the command works on, or an exit status and its message.
    int Select(const Command &command, std::string_view where, Target &target);
    int SelectedIndex(const Command &command) const;

    int List(const Command &command, std::string_view where);
    int Reset(const Command &command, const Target &target, std::string_view where);
    int Status(const Command &command, const Target &target, std::string_view where);
    int Read(const Command &command, const Target &target, std::string_view where);
    int Ctrl(const Command &command, const Target &target, std::string_view where);
    int BuildFrame(const Command &command, const Target *target, std::string_view where);
    int Write(const Command &command, const Target &target, std::string_view where);
    int ExpectRead(const Command &command, const Target &target, std::string_view where);
    int ExpectStatus(const Command &command, const Target &target, std::string_view where);

    // The two reads, or the exit status of their failure.
    int ReadStatusWord(const Target &target, std::string_view where, std::uint32_t &value);
    int ReadFifo(const Target &target, std::string_view where, std::span<std::uint32_t, DALVO_FIFO_READ_WORDS> words);
    BufferRef *RefreshBufferRef(MasterDescriptor *master);

    std::vector<CardEntry> m_cards;
    // The frame the buttons build, as the console's g_frameWords.
    std::array<std::uint32_t, DALVO_FRAME_WORDS> m_frame{};
    BufferRef m_bufferRef{};
};

// "00:0a.0".
std::string PositionOf(const CardEntry &card);

} // namespace cli
