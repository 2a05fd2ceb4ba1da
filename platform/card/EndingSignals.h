// EndingSignals.h: the one owner of the handlers of the signals that end or
// stop the process by their default action: what must run before the
// process dies registers a drain, and a window holds such signals back.
#pragma once

namespace bench {

// The signals taken: those whose default action ends the process (SIGHUP,
// SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, ...) or stops it
// (SIGTSTP, SIGTTIN, SIGTTOU), sent by another process or the terminal; the
// faults an access itself raises are not among them (SIGBUS tells a card
// that went away, MappingGuard.h). The handler is installed only for a
// signal still at its default action when a drain is added or the first
// window opens: a signal the program handles or ignores is left to it, and
// a handler the program sets later replaces this one. For a signal taken,
// the handler gives the signal its default action, after the drains (for
// one that ends the process), unless a window is open; then it waits for
// the window's end.
//
// A scope that must hold signals the program handles too, on its own thread
// (the bridge's reset), masks them instead: SignalsHeld.h.

// Run in the handler before a signal's default action ends the process: only
// what a signal handler may do (atomic reads, write(), a short nanosleep).
using SignalDrain = void (*)();

// Adds `drain` (up to eight, each once, for the life of the process) and
// installs the handlers still missing.
void DrainBeforeEndingSignals(SignalDrain drain);

// While at least one lives (on any thread), a signal taken is noted instead,
// and given its default action when the last one ends: a master's held frame
// (CONTROL.HOLD set) never outlives the process. No system call on the way in
// or out, but for the first one, which installs the handlers, and for the
// delivery of a signal that came; blocking the signals with pthread_sigmask
// would cost two (about 1 us) per frame, several times the frame's stores.
class DeferredSignals {
public:
    DeferredSignals();
    ~DeferredSignals();
    DeferredSignals(const DeferredSignals &) = delete;
    DeferredSignals &operator=(const DeferredSignals &) = delete;
};

} // namespace bench
