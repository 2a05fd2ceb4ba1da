// AllocationCount.h: counts the heap allocations this thread makes while
// counting is on. malloc and its kin are replaced in this benchmark program
// only, so that the allocations of Qt and of the device libraries count as
// well as those of operator new (which allocates through malloc).
#pragma once

#include <cstdint>

namespace allocations {

// What is counted: the whole loop (Qt's repaint of the loop number
// included), or only the device calls of the loop (the write and its
// record: call line, trace, observer and the Bus log's store).
enum class Scope { kLoop, kDeviceCall };

// Starts or stops counting in a scope on the calling thread; other threads
// (Qt's accessibility bridge) never count.
void Count(Scope scope, bool on);
// The allocations counted in the scope on the calling thread so far.
std::uint64_t Counted(Scope scope);

} // namespace allocations
