// Bench.h: benches for tests, tools and language bindings (C++, not part of
// the device interfaces): the default one and others made on request, and
// their control. Cards are named by bus and slot, masters by number from 1
// (the card's profile, devices/DalvoCard.h).
// All calls come from the thread that calls the devices.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devices/PlxApi.h"
#include "platform/card/RegisterWindow.h"
#include "platform/record/Call.h"

namespace bench {

class Runtime;

// What a master holds, for tests to look at.
struct MasterState {
    std::uint32_t status = 0;
    std::uint32_t control = 0;
    std::vector<std::uint8_t> i2cBuffer;
    std::vector<std::uint8_t> tdiBuffer;
    std::vector<std::uint8_t> tmsBuffer;
};

// One bench: its backend and cards, its record of calls, its faults and
// callback. The process has a default bench, which the C functions that
// take no handle use (PlxPciConfigRegisterRead, PlxPciDeviceOpen,
// PlxSetCallObserver, the three conversions); it is made from
// MASTERTEST_BENCH on first use and writes the trace MASTERTEST_TRACE
// names. Bench::Make makes further benches, independent of it and of each
// other: a card opened through Open gives a handle that carries its bench,
// so every C function taking that handle, or a MasterDescriptor that
// VizuvaduridInit filled from it, reaches that bench's card and is recorded
// by that bench. Such a bench writes no trace file; its observer and its
// journal record its calls.
class Bench {
public:
    // The default bench.
    static Bench &Default();
    // A new bench from a MASTERTEST_BENCH value (docs/bench.md); null with
    // what is wrong in `error` for a malformed value.
    static std::unique_ptr<Bench> Make(std::string_view value, std::string &error);
    // The handles of its cards are refused from then on.
    ~Bench();
    Bench(const Bench &) = delete;
    Bench &operator=(const Bench &) = delete;

    // Replaces the bench's cards with those `value` describes. Handles and
    // descriptors of the cards it replaces are refused from then on.
    // Returns "" or what is wrong with `value` (the bench is then left as
    // it was). A pending AfterEmitterWrite callback is dropped; the journal
    // is kept.
    std::string Configure(std::string_view value);

    // PlxPciConfigRegisterRead and PlxPciDeviceOpen on this bench, recorded
    // by it.
    std::uint32_t ConfigRead(std::uint32_t bus, std::uint32_t slot, std::uint32_t offset, PlxStatus *status);
    PlxStatus Open(DeviceLocation *location, PlxDeviceHandle *handle);
    // PlxSetCallObserver for this bench's calls.
    void SetObserver(PlxCallObserver observer, void *context);

    // The in-memory journal: off until turned on; it keeps the last
    // kJournalCapacity calls and counts the calls it had to drop.
    void EnableJournal(bool on);
    std::vector<Call> Journal();
    std::uint64_t JournalDropped();
    void ClearJournal();

    // Runs `callback` once, right after the device call that makes the
    // k-th write (k >= 1, counted from now) to the emitter FIFO of one of
    // this bench's simulated masters has been recorded (the simulated card
    // counts, not the driver: a VizuvaduridEmitterFIFOWrite of 0 words or
    // one refused before it reaches the card is no write). A later call
    // replaces it; null drops it.
    void AfterEmitterWrite(std::uint64_t k, std::function<void()> callback);

    // Gives a simulated card a fault by name ("open", "reset", "config");
    // false for an unknown card or name.
    bool InjectFault(std::uint32_t bus, std::uint32_t slot, std::string_view fault);
    // Puts words in a master's receiver FIFO; false for an unknown card or
    // master, or when the FIFO could not take them all.
    bool PreloadReceiver(std::uint32_t bus, std::uint32_t slot, int master, std::span<const std::uint32_t> words);
    // Raises status flags (DALVO_STATUS_*) of a master as if its bus had.
    bool RaiseStatusFlags(std::uint32_t bus, std::uint32_t slot, int master, std::uint32_t flags);
    // Gives an opened card of any backend another register window (a card
    // of zeros, one that no longer answers, one that never gets ready), or
    // none; false for an unknown or unopened card.
    bool ReplaceWindow(std::uint32_t bus, std::uint32_t slot, std::unique_ptr<RegisterWindow> window);
    std::optional<MasterState> InspectMaster(std::uint32_t bus, std::uint32_t slot, int master);
    // Why the last refused open of the card at bus/slot (or a BAR of it)
    // was refused, as it was told on stderr ("card 01:03.0 is in use by PID
    // 1234 (mastertest)"); "" when none was.
    std::string Refusal(std::uint32_t bus, std::uint32_t slot);
    // The memory of the first EEPROM behind master 1 of a simulated card.
    std::optional<std::vector<std::uint8_t>> EepromContent(std::uint32_t bus, std::uint32_t slot);

private:
    explicit Bench(std::unique_ptr<Runtime> owned);
    Runtime &Use();

    std::unique_ptr<Runtime> m_owned; // null: the default bench, whichever it is now
};

// Bus time for tests: the clock of every simulated card, in every bench,
// stands still from FreezeBusTime until ReleaseBusTime, and AdvanceBusTime
// moves it (a card given +timed then runs exactly what that time allows,
// without a sleep). ResetForTests releases it.
void FreezeBusTime();
void AdvanceBusTime(std::int64_t nanoseconds);
void ReleaseBusTime();

// A fresh default bench, as a test process starts with: no cards but the
// default one, the journal off and empty, no observer, no callback, the
// trace MASTERTEST_TRACE names opened again; the handles of the one before
// are refused.
void ResetForTests();

// The default bench's control, as Bench::Default() gives it. When no test
// calls Configure, the libraries read MASTERTEST_BENCH on first use.
inline std::string Configure(std::string_view value) { return Bench::Default().Configure(value); }
inline void EnableJournal(bool on) { Bench::Default().EnableJournal(on); }
inline std::vector<Call> Journal() { return Bench::Default().Journal(); }
inline std::uint64_t JournalDropped() { return Bench::Default().JournalDropped(); }
inline void ClearJournal() { Bench::Default().ClearJournal(); }
inline void AfterEmitterWrite(std::uint64_t k, std::function<void()> callback)
{
    Bench::Default().AfterEmitterWrite(k, std::move(callback));
}
inline bool InjectFault(std::uint32_t bus, std::uint32_t slot, std::string_view fault)
{
    return Bench::Default().InjectFault(bus, slot, fault);
}
inline bool PreloadReceiver(std::uint32_t bus, std::uint32_t slot, int master, std::span<const std::uint32_t> words)
{
    return Bench::Default().PreloadReceiver(bus, slot, master, words);
}
inline bool RaiseStatusFlags(std::uint32_t bus, std::uint32_t slot, int master, std::uint32_t flags)
{
    return Bench::Default().RaiseStatusFlags(bus, slot, master, flags);
}
inline bool ReplaceWindow(std::uint32_t bus, std::uint32_t slot, std::unique_ptr<RegisterWindow> window)
{
    return Bench::Default().ReplaceWindow(bus, slot, std::move(window));
}
inline std::optional<MasterState> InspectMaster(std::uint32_t bus, std::uint32_t slot, int master)
{
    return Bench::Default().InspectMaster(bus, slot, master);
}
inline std::optional<std::vector<std::uint8_t>> EepromContent(std::uint32_t bus, std::uint32_t slot)
{
    return Bench::Default().EepromContent(bus, slot);
}

} // namespace bench
