// Bench.h: control of the simulated bench for tests and tools (C++, not
// part of the device interfaces). Cards are named by bus and slot, masters
// by number 1..4. All calls come from the thread that calls the devices.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/card/RegisterWindow.h"
#include "platform/record/Call.h"

namespace bench {

// Replaces the bench with the one `value` describes, in the grammar of
// MASTERTEST_BENCH (docs/bench.md); "" is the default bench. Handles and
// descriptors of the bench it replaces are refused from then on. Returns ""
// or what is wrong with `value` (the bench is then left as it was). A
// pending AfterEmitterWrite callback is dropped; the journal is kept. When
// no test calls it, the libraries read MASTERTEST_BENCH on first use.
std::string Configure(std::string_view value);

// The default bench again, the journal off and empty, no callback pending:
// what a test process starts with, so that its tests do not see each
// other's cards, calls or callbacks.
void ResetForTests();

// The in-memory journal: off until a test turns it on; it keeps the last
// kJournalCapacity calls and counts the calls it had to drop.
void EnableJournal(bool on);
std::vector<Call> Journal();
std::uint64_t JournalDropped();
void ClearJournal();

// Runs `callback` once, right after the k-th VizuvaduridEmitterFIFOWrite
// call (k >= 1) counted from now, on any master. A later call replaces it.
void AfterEmitterWrite(std::uint64_t k, std::function<void()> callback);

// Gives a simulated card a fault by name ("open", "reset", "config");
// false for an unknown card or name.
bool InjectFault(std::uint32_t bus, std::uint32_t slot, std::string_view fault);

// Puts words in a master's receiver FIFO; false for an unknown card or
// master, or when the FIFO could not take them all.
bool PreloadReceiver(std::uint32_t bus, std::uint32_t slot, int master, std::span<const std::uint32_t> words);
// Raises status flags (DALVO_STATUS_*) of a master as if its bus had.
bool RaiseStatusFlags(std::uint32_t bus, std::uint32_t slot, int master, std::uint32_t flags);

// Gives an opened card of any backend another register window (a card of
// zeros, one that no longer answers, one that never gets ready), or none;
// false for an unknown or unopened card.
bool ReplaceWindow(std::uint32_t bus, std::uint32_t slot, std::unique_ptr<RegisterWindow> window);

// What a master holds, for tests to look at.
struct MasterState {
    std::uint32_t status = 0;
    std::uint32_t control = 0;
    std::vector<std::uint8_t> i2cBuffer;
    std::vector<std::uint8_t> tdiBuffer;
    std::vector<std::uint8_t> tmsBuffer;
};
std::optional<MasterState> InspectMaster(std::uint32_t bus, std::uint32_t slot, int master);

// The 256 bytes of the EEPROM behind master 1 of a simulated card.
std::optional<std::vector<std::uint8_t>> EepromContent(std::uint32_t bus, std::uint32_t slot);

} // namespace bench
