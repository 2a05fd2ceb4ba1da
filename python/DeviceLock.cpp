// DeviceLock.cpp: the process-wide lock of the device calls: recursive, and
// handed to the waiters in turn once one of them has waited too long.
#include "python/DeviceLock.h"

#include <algorithm>

namespace mtpy {

bool FairDeviceLock::HeadStarves() const
{
    return !m_waiting.empty() && std::chrono::steady_clock::now() - m_waiting.front()->since >= kPatience;
}

void FairDeviceLock::lock()
{
    const std::thread::id self = std::this_thread::get_id();
    Waiter waiter{self, std::chrono::steady_clock::now()};
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        if (m_depth > 0 && m_owner == self) {
            ++m_depth;
            return;
        }
        if (m_depth == 0 && !HeadStarves()) {
            m_owner = self;
            m_depth = 1;
            return;
        }
        m_waiting.push_back(&waiter);
    }
    for (;;) {
        waiter.woken.acquire();
        // Taken only once unlock() is done with the waiter: it wakes it with
        // the mutex held.
        const std::lock_guard<std::mutex> guard(m_mutex);
        waiter.signalled = false;
        if (m_owner == self)
            return; // handed over, already out of the queue
        if (m_depth == 0) {
            m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), &waiter));
            m_owner = self;
            m_depth = 1;
            return;
        }
        // Taken by another before this thread woke: wait on, in place.
    }
}

void FairDeviceLock::unlock()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    if (--m_depth > 0)
        return;
    if (m_waiting.empty()) {
        m_owner = std::thread::id();
        return;
    }
    Waiter *next = m_waiting.front();
    if (HeadStarves()) {
        // Its turn: the lock is its own before it wakes.
        m_waiting.pop_front();
        m_owner = next->thread;
        m_depth = 1;
    } else {
        // Free for whoever takes it first, the waiter woken among them.
        m_owner = std::thread::id();
    }
    if (!next->signalled) {
        next->signalled = true;
        next->woken.release();
    }
}

FairDeviceLock &DeviceMutex()
{
    // Never destroyed: a call made while the interpreter ends still finds it.
    static auto *lock = new FairDeviceLock;
    return *lock;
}

} // namespace mtpy
