// MasterStateReset.cpp: every global of master/ back to its start value, for tests.
#include "master/FifoLoopHandlers.h"

void ResetMasterStateForTests()
{
    g_loopIndex = 0;
    g_stopRequested = 0;
    g_loopDelayMs = kStartLoopDelayMs;
}
