// WriteStamps.h: the end of each FIFO write of a run, as the loop sees it
// return, with the allocations counted until then. Taken by the program's
// own FIFO write (CountedWrite.cpp) after the library's call, into storage
// reserved before the run, so that the measuring adds no more than a clock
// read to the loop's period.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

struct WriteStamp {
    std::chrono::steady_clock::time_point at;
    std::uint64_t loopAllocations = 0;
    std::uint64_t callAllocations = 0;
};

// Each write from now on appends its stamp to `into` while it has room
// (its capacity); nullptr stops the stamps.
void TakeWriteStamps(std::vector<WriteStamp> *into);
