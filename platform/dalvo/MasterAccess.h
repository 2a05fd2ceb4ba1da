// MasterAccess.h: how libDalvo.so reaches the simulated master behind a
// descriptor, and the names its calls carry in the trace.
#pragma once

#include <string>

#include "Dalvo.h"
#include "Runtime.h"

namespace dalvo {

// PLX_STATUS_OK and the master, or why the descriptor is refused:
// NULL_PARAM, NOT_INITIALISED, or UNSUPPORTED for a card of the sysfs
// backend.
PlxStatus Reach(const MasterDescriptor *descriptor, bench::SimMaster *&master);

// "{card@00:0A/m1, 0x0}" or "null".
std::string BufferRefName(const BufferRef *ref);

// A count and its array are only read when 0 <= count <= limit and the
// pointer is set (or count is 0).
inline bool ArrayUsable(const void *array, long long count, long long limit)
{
    return count >= 0 && count <= limit && (array != nullptr || count == 0);
}

} // namespace dalvo
