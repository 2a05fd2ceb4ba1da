// EndingSignals.cpp: the handler of the ending signals, the drains it runs,
// the windows' count and the delivery when the last window ends.
#include "platform/card/EndingSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>

namespace bench {

namespace {

// Those that end the process by their default action, and the three that
// stop it (Stops).
constexpr int kTaken[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE,   SIGALRM,
                          SIGTSTP, SIGTTIN, SIGTTOU, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

bool Stops(int signal) { return signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU; }

std::atomic<int> g_windows{0};
// Bit N: signal N came during a window.
std::atomic<std::uint64_t> g_pending{0};
// Bit N: the handler is installed for signal N. g_wanted: a signal of the
// list may still lack it (at the start, after a drain is added, and after a
// delivery from inside the handler).
std::atomic<std::uint64_t> g_installed{0};
std::atomic<bool> g_wanted{true};
// The drains, read by the handler without a lock.
constexpr int kDrainSlots = 8;
std::atomic<SignalDrain> g_drains[kDrainSlots];
std::mutex g_installing;

void OnSignal(int signal);

void Install(int signal)
{
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    action.sa_flags = SA_RESTART;
    sigfillset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

void RunDrains()
{
    for (auto &slot : g_drains)
        if (const SignalDrain drain = slot.load())
            drain();
}

// The signals' own actions: the handler steps aside and each is raised
// again, after the drains for one that ends the process. From a window's end
// the process ends there, or stops and goes on, and the handler comes back.
// From inside the handler the signal is masked until the handler returns,
// and then takes its default action; a stop signal gets the handler back at
// the next window (InstallMissing).
void Deliver(std::uint64_t signals, bool inHandler)
{
    for (const int signal : kTaken) {
        const std::uint64_t bit = std::uint64_t(1) << signal;
        if ((signals & bit) == 0)
            continue;
        if (!Stops(signal))
            RunDrains();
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
    const int saved = errno;
    g_pending.fetch_or(std::uint64_t(1) << signal);
    // The window may have ended meanwhile: whoever takes the note delivers.
    if (g_windows.load() == 0)
        if (const std::uint64_t taken = g_pending.exchange(0); taken != 0)
            Deliver(taken, true);
    errno = saved;
}

// Installs the handler for each signal of the list that is at its default
// action and has not got it yet. Under g_installing.
void InstallMissing()
{
    for (const int signal : kTaken) {
        const std::uint64_t bit = std::uint64_t(1) << signal;
        if ((g_installed.load() & bit) != 0)
            continue;
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0)
            continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL)
            continue;
        Install(signal);
        g_installed.fetch_or(bit);
    }
    g_wanted.store(false);
}

} // namespace

void DrainBeforeEndingSignals(SignalDrain drain)
{
    const std::lock_guard lock(g_installing);
    for (auto &slot : g_drains)
        if (slot.load() == drain)
            return;
    for (auto &slot : g_drains) {
        SignalDrain empty = nullptr;
        if (slot.compare_exchange_strong(empty, drain))
            break;
    }
    InstallMissing();
}

DeferredSignals::DeferredSignals()
{
    if (g_wanted.load(std::memory_order_relaxed)) {
        const std::lock_guard lock(g_installing);
        if (g_wanted.load())
            InstallMissing();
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
