// StopSignals.cpp: the handler that notes a signal and wakes the pipe, and
// the actions put back.
#include "cli/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace cli {

namespace {

volatile std::sig_atomic_t s_caught = 0;
// The pipe's end the handler writes to, or -1.
std::atomic<int> s_wake{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int signal)
{
    const int saved = errno;
    s_caught = signal;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (const int fd = s_wake.load(); fd >= 0)
        (void)!::write(fd, &byte, 1); // a full pipe has a signal to read already
    errno = saved;
}

} // namespace

StopSignals::StopSignals(std::initializer_list<int> signals)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_read = ends[0];
        m_write = ends[1];
    }
    s_caught = 0;
    s_wake.store(m_write);
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    // A server's waits (poll) end at the signal all the same; what a call
    // was doing otherwise (a read, a write) goes on.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : signals) {
        if (m_count == kMaxSignals)
            break;
        m_signals[m_count] = signal;
        sigaction(signal, &action, &m_previous[m_count]);
        ++m_count;
    }
}

StopSignals::~StopSignals()
{
    for (int i = 0; i < m_count; ++i)
        sigaction(m_signals[i], &m_previous[i], nullptr);
    s_wake.store(-1);
    if (m_read >= 0) {
        ::close(m_read);
        ::close(m_write);
    }
}

int StopSignals::Take()
{
    unsigned char byte = 0;
    return m_read >= 0 && ::read(m_read, &byte, 1) == 1 ? int(byte) : 0;
}

int StopSignals::Caught()
{
    return s_caught;
}

} // namespace cli
