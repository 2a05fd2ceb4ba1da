// Benches.h: what the module's Bench, Card and Master objects hold: a bench
// made from a MASTERTEST_BENCH value with its cards scanned, each card
// opened at its first use as the command-line tool opens the card a
// command works on, a card of it, a master of a card. A card and a master
// keep their bench alive.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/Dalvo.h"
#include "ops/Cards.h"
#include "platform/bench/Bench.h"

namespace mtpy {

class BenchState {
public:
    // Makes the bench and scans its cards, opening none; a malformed value
    // throws std::invalid_argument with what is wrong.
    explicit BenchState(const std::string &value);
    ~BenchState();
    BenchState(const BenchState &) = delete;
    BenchState &operator=(const BenchState &) = delete;

    const std::string &Value() const { return m_value; }
    ops::CardSet &Cards() { return m_cards; }
    // Opens card `index` (one of the first four found) unless its open was
    // tried already or the bench is closed: an open is tried once. It takes
    // the card's lock and says on stderr what it found (a HOLD cleared, a
    // card in use). Call it holding the device lock (DeviceCall).
    void OpenOnFirstUse(std::uint32_t index);
    // The bench for its control (faults, preloads); null once closed.
    bench::Bench *Control() { return m_bench.get(); }
    // Ends the bench: the handles of its cards are refused from then on,
    // so every later call on them fails with the library's status.
    void Close();
    bool Closed() const { return m_bench == nullptr; }

    // The scratch frame and buffer argument the buffer calls take.
    std::array<std::uint32_t, DALVO_FRAME_WORDS> &Frame() { return m_frame; }
    BufferRef &Ref() { return m_ref; }

private:
    std::string m_value;
    std::unique_ptr<bench::Bench> m_bench;
    ops::CardSet m_cards;
    std::array<std::uint32_t, DALVO_FRAME_WORDS> m_frame{};
    BufferRef m_ref{};
};

// Card `index` of a bench's scan.
struct Card {
    std::shared_ptr<BenchState> bench;
    std::uint32_t index = 0;

    const ops::BoardRecord &Record() const { return bench->Cards().Record(index); }
    std::string Position() const; // "00:0a.0", as lspci writes it
    // Opens the card at its first use (BenchState::OpenOnFirstUse); true
    // when it is open. Call it holding the device lock.
    bool Open() const;
    // Master `number` of the card's profile, the card opened at its first
    // use: std::invalid_argument for a number the card does not have,
    // DeviceFailure when the card is not open. Call it holding the device
    // lock.
    ops::MasterRef Master(std::int64_t number) const;
};

// Master `number` of a card.
struct Master {
    Card card;
    int number = 1;

    // Call it holding the device lock.
    ops::MasterRef Ref() const { return card.Master(number); }
};

} // namespace mtpy
