// FifoLoopHandlers.h: the state of the FIFO write loop, shared by the loop, the Stop
// handler and the ms/loop handler. The loop and the handlers are in
// FifoLoopHandlers.cpp, the reset for tests in MasterStateReset.cpp.
#pragma once

#include <cstdint>

// Number of the loop in progress, counted from 1; after a run that reached
// its count, one more than its last loop; after a stop, the loop that saw it.
extern std::uint32_t g_loopIndex;
// 1 once Stop was pressed; only 1 counts. Cleared by the start of a run.
extern std::int32_t g_stopRequested;
// The loop period, from one write to the next, in milliseconds: a copy of
// m_msPerLoop.
extern std::uint32_t g_loopDelayMs;
constexpr std::uint32_t kStartLoopDelayMs = 100;

// Puts every global of master/ back to its start value (the loop index, the
// Stop note, the delay), so that the tests of one process do not see each
// other's runs.
void ResetMasterStateForTests();
