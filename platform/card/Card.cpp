// Card.cpp: cards and the fault names.
#include "platform/card/Card.h"

#include <array>
#include <cstdio>
#include <ctime>

#include "platform/card/Notice.h"

namespace bench {

namespace {

// Holds the table of fault names and the parts of a card that name it and report its loss. Faults
// exposes the table and FaultNamed searches it. MarkGone builds its message from Name and passes
// it to TellOnce, which uses the card's set of told texts to keep repeats off stderr.
constexpr std::array<FaultInfo, 3> kFaults{{
    {"open", kFaultOpen, "its open fails (OPEN_FAILED)"},
    {"reset", kFaultReset, "its reset fails (IO_ERROR)"},
    {"config", kFaultConfig, "its configuration reads fail (0xFFFFFFFF, IO_ERROR)"},
}};

} // namespace

std::span<const FaultInfo> Faults() { return kFaults; }

unsigned FaultNamed(std::string_view name)
{
    for (const FaultInfo &info : kFaults)
        if (info.name == name)
            return info.fault;
    // 0 stands for an unknown name, so callers must test for it.
    return 0;
}

Card::Card(std::uint32_t bus_, std::uint32_t slot_, std::uint32_t vendorId_, std::uint32_t deviceId_, bool simulated_)
    : bus(bus_), slot(slot_), vendorId(vendorId_), deviceId(deviceId_), simulated(simulated_)
{
}

// "card@00:0A"; written by hand, as it is part of every traced master call.
std::string Card::Name() const
{
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    return {'c', 'a', 'r', 'd', '@', kHexDigits[(bus >> 4) & 0xF], kHexDigits[bus & 0xF], ':',
            kHexDigits[(slot >> 4) & 0xF], kHexDigits[slot & 0xF]};
}

// Lower-case hexadecimal with function 0, the form sysfs uses: bus 0, slot 10 gives "00:0a.0",
// where Name gives "card@00:0A".
std::string Card::Position() const
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x:%02x.0", unsigned(bus), unsigned(slot));
    return text;
}

void Card::MarkGone(std::uint32_t bar)
{
    // Further faults on a lost card change nothing, so the message names the BAR that faulted
    // first.
    if (gone)
        return;
    gone = true;
    TellOnce(Name() + ": the card no longer answers (BAR" + std::to_string(bar) +
             " faulted); its calls report CARD_GONE until it is opened again");
}

PlxStatus Card::CheckPresence(bool now)
{
    if (gone)
        return PLX_STATUS_CARD_GONE;
    if (taken)
        return PLX_STATUS_IN_USE;
    if (!window)
        return PLX_STATUS_OK;
    timespec clock{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &clock);
    const std::int64_t at = std::int64_t(clock.tv_sec) * 1'000'000'000 + clock.tv_nsec;
    if (!now && at - presenceAskedAt < kPresenceEveryNanoseconds)
        return PLX_STATUS_OK;
    presenceAskedAt = at;
    std::string why;
    const PlxStatus status = window->Presence(why);
    if (status == PLX_STATUS_CARD_GONE) {
        gone = true;
        TellOnce(Name() + ": the card no longer answers (" + why +
                 "); its calls report CARD_GONE until it is opened again");
    } else if (status == PLX_STATUS_IN_USE) {
        taken = true;
        TellOnce(Name() + ": " + why + "; it is no longer touched, and its calls report IN_USE (docs/real-card.md)");
    }
    return status;
}

void Card::Refuse(const std::string &text)
{
    refusal = text;
    TellOnce(text);
}

void Card::TellOnce(const std::string &text)
{
    if (m_told.insert(text).second)
        Tell(text);
}

const DalvoCardProfile &ProfileOf(const Card *card)
{
    const DalvoCardProfile *profile = card != nullptr ? DalvoCardProfileOf(card->vendorId, card->deviceId) : nullptr;
    return profile != nullptr ? *profile : *DalvoCardProfileOf(DALVO_PLX_VENDOR_ID, DALVO_PLX9030_DEVICE_ID);
}

} // namespace bench
