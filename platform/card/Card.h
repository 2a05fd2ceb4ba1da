// Card.h: one card of the bench as both libraries see it: position, IDs,
// injected faults and its register window. A simulated card adds its
// masters (platform/simcard/SimCard.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "devices/DalvoCard.h"
#include "platform/card/RegisterWindow.h"

namespace bench {

// Places per master in a card's tables: the most masters any card has.
constexpr int kMastersPerCard = DALVO_MAX_MASTERS;
constexpr std::uint32_t kMaxBus = 0xFF;
constexpr std::uint32_t kMaxSlot = 0x1F;
// How often a card that is being driven is looked for in the platform's
// files, at most: a loop or a job meets a card that went within this of
// its going (the look costs a system call or two).
constexpr std::int64_t kPresenceEveryNanoseconds = 4'000'000;

// Faults a simulated card can be given, by name (MASTERTEST_BENCH "!NAME",
// bench::InjectFault).
enum Fault : unsigned {
    kFaultOpen = 1u << 0,   // PlxPciDeviceOpen fails with PLX_STATUS_OPEN_FAILED
    kFaultReset = 1u << 1,  // the bridge's registers (BAR0) refuse every access: PlxPciBoardReset fails with IO_ERROR
    kFaultConfig = 1u << 2, // configuration reads fail: 0xFFFFFFFF, PLX_STATUS_IO_ERROR
};

struct FaultInfo {
    std::string_view name;
    Fault fault;
    std::string_view help;
};
std::span<const FaultInfo> Faults();
// 0 for an unknown name.
unsigned FaultNamed(std::string_view name);

// What a card tells the bench that opened it.
class CardEvents {
public:
    // A run of words reached a master's emitter FIFO port.
    virtual void EmitterFifoWritten() = 0;

protected:
    ~CardEvents() = default;
};

struct Card {
    Card(std::uint32_t bus, std::uint32_t slot, std::uint32_t vendorId, std::uint32_t deviceId, bool simulated);
    virtual ~Card() = default;
    Card(const Card &) = delete;
    Card &operator=(const Card &) = delete;

    // "card@BB:SS"
    std::string Name() const;
    // "bb:ss.0", as lspci writes it.
    std::string Position() const;
    // Writes `text` to stderr unless this card said it before.
    void TellOnce(const std::string &text);
    // TellOnce, and `text` kept as the card's refusal.
    void Refuse(const std::string &text);
    // An access to BAR `bar` found the card gone: `gone` is set and the
    // operator told, once.
    void MarkGone(std::uint32_t bar);
    // The window's look at whether the card may still be driven
    // (RegisterWindow::Presence), made when `now` or when the last one is
    // kPresenceEveryNanoseconds old: a card that left is marked gone, one a driver took
    // is marked taken, each told once. Returns CARD_GONE, IN_USE or OK.
    PlxStatus CheckPresence(bool now);

    std::uint32_t bus;
    std::uint32_t slot;
    std::uint32_t vendorId;
    std::uint32_t deviceId;
    bool simulated; // a SimCard
    unsigned faults = 0;
    bool opened = false;
    // The process that opened it (a child of fork() opens it afresh).
    int openedBy = 0;
    // The card's registers, set by the backend when the card is opened;
    // null when none can be reached.
    std::unique_ptr<RegisterWindow> window;
    // The bench that opened the card, told of what the card does; null
    // before it is opened.
    CardEvents *events = nullptr;
    // BARs of the window that are refused all the same (bit N: BARN), such
    // as BAR2 when the bridge's setup of it is not the one the masters need.
    unsigned refusedBars = 0;
    // What an access to each BAR refused at open answers (0: none given, so
    // UNSUPPORTED), and the last reason a call on the card was refused, as
    // told on stderr (the open's, a refused BAR's).
    std::array<std::uint32_t, 6> barRefusal{};
    std::string refusal;
    // Whether the bridge was looked at since the window was made, and what
    // that look cleared: a software reset left set, the PCI interrupt enable.
    bool bridgeChecked = false;
    bool resetFoundSet = false;
    bool interruptFoundEnabled = false;
    // The card went away (its mapping faulted, its configuration space is
    // gone): every access answers CARD_GONE until it is opened again.
    bool gone = false;
    // A kernel driver was bound to the card after it was opened: every
    // access answers IN_USE until it is opened again.
    bool taken = false;
    // When the window's Presence was last asked (CLOCK_MONOTONIC_COARSE, ns).
    std::int64_t presenceAskedAt = 0;
    // Each master's CONTROL (index m - 1) as this process last wrote it,
    // known when bit m - 1 of controlKnown is set. The card's lock makes this
    // process CONTROL's only writer, so a held frame needs no read of it.
    std::array<std::uint32_t, kMastersPerCard> control{};
    unsigned controlKnown = 0;
    // Masters (bit m - 1) whose CONTROL the open found with HOLD set (left by
    // a process that ended inside a held write; cleared) or LOOPBACK set
    // (left as it is).
    unsigned holdFoundSet = 0;
    unsigned loopbackFoundSet = 0;

private:
    std::set<std::string> m_told;
};

// The profile of the card's IDs (devices/DalvoCard.h); a card no profile
// describes, or no card, is driven as the PLX 9030 card.
const DalvoCardProfile &ProfileOf(const Card *card);

} // namespace bench
