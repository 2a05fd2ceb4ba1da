// SignalsHeld.h: signals blocked on the calling thread for a scope, then
// given back as they stood; whatever came meanwhile is delivered then. It
// holds signals the program handles too, at two system calls a scope; a hold
// of the ending signals on every thread at none is a window of
// EndingSignals.h.
#pragma once

#include <signal.h>

#include <initializer_list>

namespace bench {

class SignalsHeld {
public:
    // What a scope holds: the signals named, or every signal but the faults
    // an access itself raises (a card that went away is told by SIGBUS,
    // MappingGuard.h).
    static sigset_t Only(std::initializer_list<int> signals)
    {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : signals)
            sigaddset(&set, signal);
        return set;
    }
    static sigset_t AllButFaults()
    {
        sigset_t set;
        sigfillset(&set);
        for (const int fault : {SIGBUS, SIGSEGV, SIGILL, SIGFPE, SIGTRAP})
            sigdelset(&set, fault);
        return set;
    }

    explicit SignalsHeld(const sigset_t &held) { pthread_sigmask(SIG_BLOCK, &held, &m_before); }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t m_before;
};

} // namespace bench
