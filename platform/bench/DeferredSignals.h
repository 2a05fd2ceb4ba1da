// DeferredSignals.h: signals that would end or stop the process, held back
// while a master's CONTROL.HOLD is set, without a system call per frame.
// A process ended inside that window would leave the master holding every
// later frame; blocking the signals with pthread_sigmask costs two system
// calls (about 1 us here) per frame, several times the frame's own stores.
#pragma once

namespace bench {

// While at least one DeferredSignals lives (on any thread), a signal whose
// action is the default one and would end or stop the process (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, ...) is noted instead, and delivered,
// with its default action, when the last one ends. Signals the program
// handles or ignores are left to it. The first one installs the handler
// for each such signal still at its default action; outside a window that
// handler gives the signal its default action at once, so the process
// ends or stops as it would have.
class DeferredSignals {
public:
    DeferredSignals();
    ~DeferredSignals();
    DeferredSignals(const DeferredSignals &) = delete;
    DeferredSignals &operator=(const DeferredSignals &) = delete;
};

} // namespace bench
