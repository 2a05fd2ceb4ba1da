// DeviceLock.cpp: the process-wide lock of the device calls, a recursive
// ticket lock.
#include "python/DeviceLock.h"

namespace mtpy {

void FairDeviceLock::lock()
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(m_mutex);
    if (m_depth > 0 && m_owner == self) {
        ++m_depth;
        return;
    }
    const std::uint64_t ticket = m_nextTicket++;
    m_turn.wait(guard, [&] { return m_serving == ticket; });
    m_owner = self;
    m_depth = 1;
}

void FairDeviceLock::unlock()
{
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        if (--m_depth > 0)
            return;
        m_owner = std::thread::id();
        ++m_serving;
    }
    // Every waiter looks; only the one whose ticket is served goes on.
    m_turn.notify_all();
}

FairDeviceLock &DeviceMutex()
{
    // Never destroyed: a call made while the interpreter ends still finds it.
    static auto *lock = new FairDeviceLock;
    return *lock;
}

} // namespace mtpy
