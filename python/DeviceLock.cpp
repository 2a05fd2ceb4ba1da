// DeviceLock.cpp: the process-wide lock of the device calls.
#include "python/DeviceLock.h"

namespace mtpy {

std::recursive_mutex &DeviceMutex()
{
    // Never destroyed: a call made while the interpreter ends still finds it.
    static auto *mutex = new std::recursive_mutex;
    return *mutex;
}

} // namespace mtpy
