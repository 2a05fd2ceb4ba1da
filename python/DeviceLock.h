// DeviceLock.h: how the module calls the device libraries: one call at a
// time in the process, in the order the threads asked, with the GIL
// released while it runs.
//
// The libraries expect their calls from one thread at a time (their table
// of handles is shared by every bench), so every device call of the module
// holds one process-wide lock. It is recursive: a Python callback that the
// FIFO loop runs, while the loop holds the lock, may call the devices too.
// It is fair: the threads waiting get it in the order they asked (a ticket
// lock), so a thread that calls in a tight loop cannot take it again and
// again while another waits. The GIL is always released before the lock is
// taken, so a thread that waits for the lock never holds up a loop whose
// callback needs the GIL.
#pragma once

#include <pybind11/pybind11.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace mtpy {

class FairDeviceLock {
public:
    void lock();
    void unlock();

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    std::uint64_t m_nextTicket = 0; // the ticket the next thread to ask takes
    std::uint64_t m_serving = 0;    // the ticket whose thread holds the lock, or may take it
    std::thread::id m_owner;
    int m_depth = 0;
};

FairDeviceLock &DeviceMutex();

// Held for the duration of one or more device calls; releases the GIL
// first and takes it back last. Create it only while holding the GIL.
class DeviceCall {
public:
    DeviceCall() : m_lock(DeviceMutex()) {}

private:
    pybind11::gil_scoped_release m_release; // constructed first, destroyed last
    std::unique_lock<FairDeviceLock> m_lock;
};

} // namespace mtpy
