// MasterAccess.cpp: descriptors, the master's register accesses and the
// trace names.
#include "platform/dalvo/MasterAccess.h"

#include <cstdio>
#include <cstring>

#include "platform/bench/Runtime.h"

namespace dalvo {

namespace {

namespace registers = regs::master;

// Descriptor words: magic, the handle's two halves, the block offset, the
// master number, and a check over the five. A descriptor is never followed
// before its check holds, and its handle is then only compared by the PCI
// library, never followed.
constexpr std::uint32_t kMagic = 0x4D445332; // "MDS2"
// Packs a card handle and master number into the caller's opaque descriptor and turns them back
// into a Master for each call. FillDescriptor writes the words, Reach verifies and unpacks them,
// and the access functions then add the master's block offset to a register offset in BAR2. Reach
// must succeed before any access, as a default Master has a null handle. The naming functions and
// CallsOf go through Reach as well, so a refused descriptor can still be recorded.
enum Word { kMagicWord, kHandleLow, kHandleHigh, kBlockWord, kNumberWord, kCheckWord };

std::uint32_t Check(const std::uint32_t *words)
{
    // Stops before kCheckWord, so the stored check is not part of its own sum. Unsigned arithmetic
    // wraps, and the result depends on the order of the words.
    std::uint32_t hash = 0x811C9DC5;
    for (int i = 0; i < kCheckWord; ++i)
        hash = (hash ^ words[i]) * 0x01000193 + 0x9E3779B9;
    return hash;
}

// Only a refused handle is translated; other codes, such as IO_ERROR, reach the caller unchanged.
PlxStatus Stale(PlxStatus status) { return status == PLX_STATUS_INVALID_HANDLE ? PlxStatus{PLX_STATUS_NOT_INITIALISED} : status; }

} // namespace

void FillDescriptor(MasterDescriptor &descriptor, PlxDeviceHandle handle, int number, std::uint32_t block)
{
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
    std::uint32_t *words = descriptor.opaque;
    words[kMagicWord] = kMagic;
    words[kHandleLow] = std::uint32_t(address);
    words[kHandleHigh] = std::uint32_t(address >> 32);
    words[kBlockWord] = block;
    words[kNumberWord] = std::uint32_t(number);
    words[kCheckWord] = Check(words);
}

PlxStatus Reach(const MasterDescriptor *descriptor, Master &master)
{
    if (descriptor == nullptr)
        return PLX_STATUS_NULL_PARAM;
    const std::uint32_t *words = descriptor->opaque;
    const std::uint32_t number = words[kNumberWord];
    if (words[kMagicWord] != kMagic || number < 1 || number > std::uint32_t(bench::kMastersPerCard) ||
        words[kCheckWord] != Check(words))
        return PLX_STATUS_NOT_INITIALISED;
    const std::uint64_t address = std::uint64_t(words[kHandleHigh]) << 32 | words[kHandleLow];
    master.handle = reinterpret_cast<PlxDeviceHandle>(static_cast<std::uintptr_t>(address));
    master.block = words[kBlockWord];
    master.number = int(number);
    return PLX_STATUS_OK;
}

PlxStatus Read(const Master &master, std::uint32_t offset, std::uint32_t &value)
{
    return Stale(PlxBarRead32(master.handle, registers::kBar, master.block + offset, &value));
}

PlxStatus Write(const Master &master, std::uint32_t offset, std::uint32_t value)
{
    return Stale(PlxBarWrite32(master.handle, registers::kBar, master.block + offset, value));
}

PlxStatus ReadPort(const Master &master, std::uint32_t offset, std::uint32_t *words, int32_t count)
{
    return Stale(PlxBarReadPort32(master.handle, registers::kBar, master.block + offset, words, count));
}

PlxStatus WritePort(const Master &master, std::uint32_t offset, const std::uint32_t *words, int32_t count)
{
    return Stale(PlxBarWritePort32(master.handle, registers::kBar, master.block + offset, words, count));
}

PlxStatus Present(const Master &master, bool now)
{
    bench::Card *card = bench::Runtime::CardOf(master.handle);
    return card != nullptr ? card->CheckPresence(now) : PlxStatus{PLX_STATUS_NOT_INITIALISED};
}

PlxStatus ReadStatus(const Master &master, std::uint32_t &status)
{
    if (const PlxStatus present = Present(master, false); present != PLX_STATUS_OK) {
        status = regs::kAllOnes;
        return present;
    }
    const PlxStatus result = Read(master, registers::kStatus, status);
    return result == PLX_STATUS_OK && status == regs::kAllOnes ? PlxStatus{PLX_STATUS_CARD_GONE} : result;
}

std::string DescriptorName(const MasterDescriptor *descriptor)
{
    if (descriptor == nullptr)
        return "null";
    Master master;
    // An intact descriptor is not enough: its handle must also still belong to a known card, or
    // there is no card name to print.
    if (Reach(descriptor, master) != PLX_STATUS_OK || bench::Runtime::CardOf(master.handle) == nullptr)
        return "uninitialised";
    return bench::Runtime::HandleName(master.handle) + "/m" + std::to_string(master.number);
}

bench::Recorder &CallsOf(const MasterDescriptor *descriptor)
{
    Master master;
    // The handle is only used to find a bench once Reach has accepted the descriptor.
    if (descriptor == nullptr || Reach(descriptor, master) != PLX_STATUS_OK)
        return bench::Runtime::Get().Calls();
    return bench::Runtime::Of(master.handle).Calls();
}

bench::Recorder &CallsOf(const Master &master, PlxStatus reached)
{
    return reached == PLX_STATUS_OK ? bench::Runtime::Of(master.handle).Calls() : bench::Runtime::Get().Calls();
}

std::string BufferRefName(const BufferRef *ref)
{
    if (ref == nullptr)
        return "null";
    char option[8];
    std::snprintf(option, sizeof option, "0x%X", unsigned(ref->option));
    return "{" + DescriptorName(ref->master) + ", " + option + "}";
}

} // namespace dalvo
