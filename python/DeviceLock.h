// DeviceLock.h: how the module calls the device libraries: one call at a
// time in the process, no thread kept waiting long, with the GIL released
// while it runs.
//
// The libraries expect their calls from one thread at a time (their table
// of handles is shared by every bench), so every device call of the module
// holds one process-wide lock. It is recursive: a Python callback that the
// FIFO loop runs, while the loop holds the lock, may call the devices too.
// It does not let a thread starve: a plain mutex goes to whichever thread
// asks first when it is free, so a thread calling in a tight loop takes it
// back before a waiting one has woken, again and again. Here the waiters
// queue; the lock goes to a newcomer only while the longest waiter has
// waited less than kPatience, and from then on it is handed to the waiters
// in turn (as Go's sync.Mutex does in its starvation mode), so the lock
// costs no handover to a sleeping thread while nobody starves. The GIL is
// always released before the lock is taken, so a thread that waits for the
// lock never holds up a loop whose callback needs the GIL.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <semaphore>
#include <thread>

namespace mtpy {

class FairDeviceLock {
public:
    static constexpr std::chrono::milliseconds kPatience{1};

    void lock();
    void unlock();

private:
    struct Waiter {
        std::thread::id thread;
        std::chrono::steady_clock::time_point since;
        bool signalled = false; // woken once, not yet awake
        std::binary_semaphore woken{0};
    };

    // Whether the longest waiter has waited kPatience or more.
    bool HeadStarves() const;

    std::mutex m_mutex; // guards what follows
    std::deque<Waiter *> m_waiting;
    std::thread::id m_owner; // none while the lock is free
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
