// CountedWrite.cpp: the FIFO write as the dialog calls it, with the
// allocations of the call counted apart and the end of each write stamped.
// Defined in this program, it takes the place of the library's function for
// the dialog's code linked in here, and hands each call on to the library's
// own.
#include <dlfcn.h>

#include "benchmarks/fifo_loop/AllocationCount.h"
#include "benchmarks/fifo_loop/WriteStamps.h"
#include "devices/Dalvo.h"

namespace {

using Write = PlxStatus (*)(MasterDescriptor *, const uint32_t *, int32_t);

// Looked up before the first count, so that the look-up's own allocations
// never count.
const Write g_libraryWrite = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "VizuvaduridEmitterFIFOWrite"));

std::vector<WriteStamp> *g_stamps = nullptr;

} // namespace

void TakeWriteStamps(std::vector<WriteStamp> *into)
{
    g_stamps = into;
}

extern "C" PlxStatus VizuvaduridEmitterFIFOWrite(MasterDescriptor *master, const uint32_t *words, int32_t count)
{
    allocations::Count(allocations::Scope::kDeviceCall, true);
    const PlxStatus result = g_libraryWrite(master, words, count);
    allocations::Count(allocations::Scope::kDeviceCall, false);
    // The clock is read last, as the write returns to the loop; the vector
    // has its room already, so the stamp allocates nothing.
    if (g_stamps != nullptr && g_stamps->size() < g_stamps->capacity()) {
        WriteStamp stamp;
        stamp.loopAllocations = allocations::Counted(allocations::Scope::kLoop);
        stamp.callAllocations = allocations::Counted(allocations::Scope::kDeviceCall);
        stamp.at = std::chrono::steady_clock::now();
        g_stamps->push_back(stamp);
    }
    return result;
}
