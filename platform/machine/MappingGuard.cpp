// MappingGuard.cpp: the SIGBUS handler and its table of guarded mappings.
// The table is read by the handler, so its entries are lock-free atomics
// and a slot is published (its start written last) only once it is whole.
#include "platform/machine/MappingGuard.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sys/mman.h>

namespace bench {

namespace {

struct Guarded {
    std::atomic<std::uintptr_t> start{0}; // 0: a free slot
    std::atomic<std::size_t> length{0};
    std::atomic<bool> gone{false};
};

constexpr std::size_t kSlots = 64;
std::array<Guarded, kSlots> g_guarded;
struct sigaction g_previous {};

void OnBusError(int signal, siginfo_t *info, void *context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Guarded &guarded : g_guarded) {
        const std::uintptr_t start = guarded.start.load();
        if (start == 0 || address < start || address - start >= guarded.length.load())
            continue;
        void *const at = reinterpret_cast<void *>(start);
        const std::size_t length = guarded.length.load();
        if (::mmap(at, length, PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == at) {
            std::memset(at, 0xFF, length);
            guarded.gone.store(true);
            return;
        }
        break;
    }
    // Not ours: what was there before handles it.
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    ::sigaction(SIGBUS, &g_previous, nullptr);
    if (info->si_code <= 0) // sent, not a fault: the fault would not come again
        ::raise(SIGBUS);
}

void Install()
{
    struct sigaction action {};
    action.sa_sigaction = &OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previous);
}

} // namespace

int GuardMapping(void *start, std::size_t length)
{
    static std::once_flag installed;
    std::call_once(installed, Install);
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        Guarded &guarded = g_guarded[slot];
        if (guarded.start.load() != 0)
            continue;
        guarded.gone.store(false);
        guarded.length.store(length);
        guarded.start.store(reinterpret_cast<std::uintptr_t>(start));
        return int(slot);
    }
    return -1;
}

const std::atomic<bool> &MappingGoneFlag(int slot)
{
    static const std::atomic<bool> kNever{false};
    return slot >= 0 ? g_guarded[std::size_t(slot)].gone : kNever;
}

void ReleaseMapping(int slot)
{
    if (slot >= 0)
        g_guarded[std::size_t(slot)].start.store(0);
}

} // namespace bench
