// DeferredSignals.cpp: the handler that notes a signal during a held window
// and the delivery when the window ends.
#include "platform/bench/DeferredSignals.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>

#include "platform/record/TraceWriter.h"

namespace bench {

namespace {

// Signals whose default action ends or stops the process and that another
// process (or the terminal) sends; the faults an access itself raises are
// not among them (SIGBUS tells a card that went away, MappingGuard.h).
constexpr int kDeferred[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE,  SIGALRM,
                             SIGTSTP, SIGTTIN, SIGTTOU, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

std::atomic<int> g_windows{0};
// Bit N: signal N came during a window.
std::atomic<std::uint64_t> g_pending{0};
// Bit N: the handler is installed for signal N. g_wanted: a signal of the
// list may still lack it (at the start, and after a delivery from inside
// the handler).
std::atomic<std::uint64_t> g_installed{0};
std::atomic<bool> g_wanted{true};

void OnSignal(int signal);

void Install(int signal)
{
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    action.sa_flags = SA_RESTART;
    sigfillset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

// The signals' own actions: the handler steps aside and each is raised
// again. From a window's end the process ends there, or stops and goes on,
// and the handler comes back. From inside the handler the signal is masked
// until the handler returns, and then takes its default action; a stop
// signal gets the handler back at the next window (Reinstall).
void Deliver(std::uint64_t signals, bool inHandler)
{
    for (const int signal : kDeferred) {
        const std::uint64_t bit = std::uint64_t(1) << signal;
        if ((signals & bit) == 0)
            continue;
        // A trace whose own handler stood aside for this one (it takes only
        // signals at their default action) keeps every line all the same.
        if (signal != SIGTSTP && signal != SIGTTIN && signal != SIGTTOU)
            TraceWriter::DrainBeforeSignal();
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        ::sigaction(signal, &standard, nullptr);
        ::raise(signal);
        if (inHandler) {
            g_installed.fetch_and(~bit);
            g_wanted.store(true);
        }
        else
            Install(signal);
    }
}

void OnSignal(int signal)
{
    g_pending.fetch_or(std::uint64_t(1) << signal);
    // The window may have ended meanwhile: whoever takes the note delivers.
    if (g_windows.load() == 0)
        if (const std::uint64_t taken = g_pending.exchange(0); taken != 0)
            Deliver(taken, true);
}

// Installs the handler for each signal of the list that is at its default
// action and has not got it yet.
void Reinstall()
{
    for (const int signal : kDeferred) {
        const std::uint64_t bit = std::uint64_t(1) << signal;
        if ((g_installed.load() & bit) != 0)
            continue;
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0)
            continue;
        // The trace's handler only drains before the default action, which
        // Deliver does too: the window takes the signal over from it.
        if ((current.sa_flags & SA_SIGINFO) != 0 ||
            (current.sa_handler != SIG_DFL && current.sa_handler != TracesSignalHandler()))
            continue;
        Install(signal);
        g_installed.fetch_or(bit);
    }
    g_wanted.store(false);
}

} // namespace

DeferredSignals::DeferredSignals()
{
    if (g_wanted.load(std::memory_order_relaxed)) {
        static std::mutex installing;
        const std::lock_guard lock(installing);
        if (g_wanted.load())
            Reinstall();
    }
    g_windows.fetch_add(1);
}

DeferredSignals::~DeferredSignals()
{
    if (g_windows.fetch_sub(1) == 1 && g_pending.load(std::memory_order_relaxed) != 0)
        if (const std::uint64_t taken = g_pending.exchange(0); taken != 0)
            Deliver(taken, false);
}

} // namespace bench
