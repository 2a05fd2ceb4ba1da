// MasterAccess.h: how libDalvo.so reaches a master: the content of a
// MasterDescriptor, the 32-bit accesses to the master's register block in
// BAR2 (through libPlxApi.so's window calls only), and the names its calls
// carry in the trace.
#pragma once

#include <string>

#include "devices/Dalvo.h"
#include "platform/registers/MasterRegisters.h"

namespace bench {
class Recorder;
}

namespace dalvo {

// What a descriptor holds: the card's handle and the master's block.
struct Master {
    PlxDeviceHandle handle = nullptr;
    std::uint32_t block = 0; // byte offset of the master's block in BAR2
    int number = 0;          // 1 to the card's masters
};

// `block`: the master's block in BAR2, by the card's profile.
void FillDescriptor(MasterDescriptor &descriptor, PlxDeviceHandle handle, int number, std::uint32_t block);
// PLX_STATUS_OK and the master, or why the descriptor is refused:
// NULL_PARAM, NOT_INITIALISED (never filled, forged). A descriptor whose
// card belongs to a bench since replaced passes here and is refused by its
// first access (Access maps the handle's refusal to NOT_INITIALISED).
PlxStatus Reach(const MasterDescriptor *descriptor, Master &master);

// One register of the master's block. A handle the PCI library no longer
// knows means the descriptor is stale: NOT_INITIALISED.
PlxStatus Read(const Master &master, std::uint32_t offset, std::uint32_t &value);
PlxStatus Write(const Master &master, std::uint32_t offset, std::uint32_t value);
PlxStatus ReadPort(const Master &master, std::uint32_t offset, std::uint32_t *words, int32_t count);
PlxStatus WritePort(const Master &master, std::uint32_t offset, const std::uint32_t *words, int32_t count);
// Whether the master's card may still be driven (bench::Card::CheckPresence:
// at most every few ms, unless `now`): OK, CARD_GONE or IN_USE.
PlxStatus Present(const Master &master, bool now);
// STATUS, after Present; PLX_STATUS_CARD_GONE when it reads all ones (its
// bits 30-31 read 0 on a card that answers).
PlxStatus ReadStatus(const Master &master, std::uint32_t &status);

// The record of the bench the descriptor's card belongs to; the default
// bench's for a descriptor that reaches no card (whose call is refused).
bench::Recorder &CallsOf(const MasterDescriptor *descriptor);
// The same for a descriptor that Reach gave `master` with `reached`.
bench::Recorder &CallsOf(const Master &master, PlxStatus reached);

// "card@00:0A/m1", "null" or "uninitialised".
std::string DescriptorName(const MasterDescriptor *descriptor);
// "{card@00:0A/m1, 0x0}" or "null".
std::string BufferRefName(const BufferRef *ref);

// A count and its array are only read when 0 <= count <= limit and the
// pointer is set (or count is 0).
inline bool ArrayUsable(const void *array, long long count, long long limit)
{
    return count >= 0 && count <= limit && (array != nullptr || count == 0);
}

} // namespace dalvo
