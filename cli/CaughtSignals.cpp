// CaughtSignals.cpp: the handler that notes a signal, and the actions put
// back.
#include "cli/CaughtSignals.h"

#include <csignal>

namespace cli {

namespace {

volatile std::sig_atomic_t s_caught = 0;

void OnSignal(int signal)
{
    s_caught = signal;
}

} // namespace

CaughtSignals::CaughtSignals(std::initializer_list<int> signals)
{
    s_caught = 0;
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : signals) {
        if (m_count == kMaxSignals)
            break;
        m_signals[m_count] = signal;
        sigaction(signal, &action, &m_previous[m_count]);
        ++m_count;
    }
}

CaughtSignals::~CaughtSignals()
{
    for (int i = 0; i < m_count; ++i)
        sigaction(m_signals[i], &m_previous[i], nullptr);
}

int CaughtSignals::Caught()
{
    return s_caught;
}

} // namespace cli
