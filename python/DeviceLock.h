// DeviceLock.h: how the module calls the device libraries: one call at a
// time in the process, with the GIL released while it runs.
//
// The libraries expect their calls from one thread at a time (their table
// of handles is shared by every bench), so every device call of the module
// holds one process-wide lock. It is recursive: a Python callback that the
// FIFO loop runs, while the loop holds the lock, may call the devices too.
// The GIL is always released before the lock is taken, so a thread that
// waits for the lock never holds up a loop whose callback needs the GIL.
#pragma once

#include <pybind11/pybind11.h>

#include <mutex>

namespace mtpy {

std::recursive_mutex &DeviceMutex();

// Held for the duration of one or more device calls; releases the GIL
// first and takes it back last. Create it only while holding the GIL.
class DeviceCall {
public:
    DeviceCall() : m_lock(DeviceMutex()) {}

private:
    pybind11::gil_scoped_release m_release; // constructed first, destroyed last
    std::unique_lock<std::recursive_mutex> m_lock;
};

} // namespace mtpy
