// FifoLoopBinding.h: the FIFO write loop of ops/ (RunFifoLoop) run from Python:
// a frame written to one master every ms/loop for a number of loops, the
// GIL released while it runs, a Python callback asked before every write
// whether to stop, and Ctrl+C stopping it too.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

#include "ops/FifoLoop.h"
#include "python/Benches.h"

namespace mtpy {

struct LoopSettings {
    std::vector<std::uint32_t> words;
    std::uint32_t loops = 1;
    std::uint32_t msPerLoop = 1;
    bool resetEachLoop = false;
    pybind11::object stop; // None, or called with the loop's number; true stops
};

// The counts of a run that ended by its count, its callback or Ctrl+C. A
// run whose device calls failed raises DeviceError for the first failure
// (with the counts as its `result`); an exception of the callback, or the
// KeyboardInterrupt of Ctrl+C, is raised once the loop has stopped.
ops::LoopCounts RunWriteLoop(const Master &master, const LoopSettings &settings);

} // namespace mtpy
