// MappingGuard.h: a card that goes away under a mapping of its registers
// (unplugged, powered off, its resource file truncated) makes the next
// access fault with SIGBUS. A guarded mapping turns that fault into all-ones
// reads: the handler puts anonymous pages of all ones in place of the
// mapping and marks it gone, and the access that faulted runs again on
// them. The window then answers PLX_STATUS_CARD_GONE instead of the process
// dying of the signal.
#pragma once

#include <atomic>
#include <cstddef>

namespace bench {

// Guards [start, start + length); the slot to ask and to release, or -1
// when every slot is taken (the mapping then runs unguarded).
int GuardMapping(void *start, std::size_t length);
// Whether the guarded mapping faulted since it was guarded: a flag the
// window reads at every access; one that never sets for slot -1.
const std::atomic<bool> &MappingGoneFlag(int slot);
// Ends the guard before the mapping is unmapped.
void ReleaseMapping(int slot);

} // namespace bench
