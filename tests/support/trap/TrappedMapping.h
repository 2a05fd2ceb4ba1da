// TrappedMapping.h: a stand-in for a card's BARs under the real mapping
// code. A mapping of a resource file is made inaccessible; each load or
// store the code makes into it faults, and a SIGSEGV handler decodes the
// faulting x86_64 instruction (the mov forms a compiler emits for a
// volatile 32-bit access), serves it from a register model, writes the
// loaded value into the instruction's register and steps over it. Any
// access that is not an aligned 32-bit load or store ends the process with
// a message, failing the test. x86_64 only: TrapsAvailable() is false
// elsewhere, and nothing is trapped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/card/RegisterWindow.h"

namespace testsupport {

struct TrapOptions {
    // Every load reads all ones and stores are dropped: a card that does
    // not decode.
    bool allOnes = false;
    // A pause before each store is served, as a preempted writer makes.
    std::uint32_t storeDelayMicroseconds = 0;
    // After this many accesses the backing file is cut to nothing and the
    // access runs on the real mapping, which faults with SIGBUS as a card
    // that went away does; -1: never.
    std::int64_t goneAfterAccesses = -1;
};

bool TrapsAvailable();

// Traps the mapping [start, start + length): the bytes from
// start + registersOffset are BAR `bar` of `model`. `fileFd` is the mapped
// file, kept open by the caller (-1: none): where it has become shorter
// than the access (cut under a running loop), the access runs on the real
// mapping, which then faults with SIGBUS as the kernel makes it. Returns
// the trap's slot, or -1 when none is free or traps are not available.
int TrapMapping(void *start, std::size_t length, std::size_t registersOffset, std::uint32_t bar,
                bench::RegisterWindow &model, int fileFd, const TrapOptions &options = {});
void SetTrapOptions(int slot, const TrapOptions &options);
// The accesses the trap served.
std::uint64_t TrappedAccesses(int slot);
// Ends a trap (its mapping is left as it is); ReleaseTrapsIn ends every trap
// whose mapping lies inside [start, start + length).
void ReleaseTrap(int slot);
void ReleaseTrapsIn(void *start, std::size_t length);

} // namespace testsupport
