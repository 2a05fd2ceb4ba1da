// CountedWrite.cpp: the FIFO write as the dialog calls it, with the
// allocations of the call counted apart. Defined in this program, it takes
// the place of the library's function for the dialog's code linked in here,
// and hands each call on to the library's own.
#include <dlfcn.h>

#include "benchmarks/fifo_loop/AllocationCount.h"
#include "devices/Dalvo.h"

namespace {

using Write = PlxStatus (*)(MasterDescriptor *, const uint32_t *, int32_t);

// Looked up before the first count, so that the look-up's own allocations
// never count.
const Write g_libraryWrite = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "VizuvaduridEmitterFIFOWrite"));

} // namespace

extern "C" PlxStatus VizuvaduridEmitterFIFOWrite(MasterDescriptor *master, const uint32_t *words, int32_t count)
{
    allocations::Count(allocations::Scope::kDeviceCall, true);
    const PlxStatus result = g_libraryWrite(master, words, count);
    allocations::Count(allocations::Scope::kDeviceCall, false);
    return result;
}
