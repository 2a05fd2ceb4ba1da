// StopSignals.h: SIGINT and SIGTERM taken as a readable descriptor while a
// server runs, so that every wait of the server sees them.
#pragma once

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace cli {

class StopSignals {
public:
    StopSignals()
    {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        sigprocmask(SIG_BLOCK, &m_set, &m_before);
        m_fd = signalfd(-1, &m_set, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;
    ~StopSignals()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        sigprocmask(SIG_SETMASK, &m_before, nullptr);
    }
    bool Ok() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // The signal taken, or 0.
    int Take()
    {
        signalfd_siginfo info{};
        return read(m_fd, &info, sizeof info) == ssize_t(sizeof info) ? int(info.ssi_signo) : 0;
    }

private:
    sigset_t m_set{};
    sigset_t m_before{};
    int m_fd = -1;
};

} // namespace cli
