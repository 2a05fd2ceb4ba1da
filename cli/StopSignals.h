// StopSignals.h: signals taken as a request to stop (Ctrl+C, and SIGTERM
// where a command takes it), seen as a flag by a loop or a job between its
// writes and as a readable descriptor by every wait of a server.
#pragma once

#include <signal.h>

#include <initializer_list>

namespace cli {

// While one lives, each signal named is noted instead of acting: the flag is
// set and a byte written to a pipe. The actions before it come back when it
// ends. One at a time.
class StopSignals {
public:
    explicit StopSignals(std::initializer_list<int> signals);
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // Whether the descriptor could be made; the flag works either way.
    bool Ok() const { return m_read >= 0; }
    // Readable once a signal came and until Take has read it.
    int Fd() const { return m_read; }
    // The signal the descriptor holds (read off it), or 0.
    int Take();

    // The last signal caught, or 0. Safe to ask from any thread.
    static int Caught();

private:
    static constexpr int kMaxSignals = 4;
    int m_signals[kMaxSignals] = {};
    struct sigaction m_previous[kMaxSignals] {};
    int m_count = 0;
    int m_read = -1;
    int m_write = -1;
};

} // namespace cli
