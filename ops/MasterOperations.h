// MasterOperations.h: the direct operations on one master or its card: the
// card's reset, the master's reset, one FIFO write of a frame, the receiver
// FIFO read, the status read and the control write. Each returns the
// library's status.
#pragma once

#include <cstdint>
#include <span>

#include "devices/Dalvo.h"
#include "devices/PlxApi.h"
#include "ops/Cards.h"

namespace ops {

// The first `count` words of a frame buffer. The count comes from outside
// (a field that may hold any value), so it is checked before any write.
struct FrameRef {
    const std::uint32_t *words = nullptr;
    std::int64_t count = 0;
};

// A words/buffer the FIFO write takes: 1 to DALVO_FRAME_WORDS.
constexpr bool WordCountFits(std::int64_t count)
{
    return count >= 1 && count <= DALVO_FRAME_WORDS;
}

PlxStatus ResetCard(const MasterRef &target);
PlxStatus ResetMaster(const MasterRef &target);
// One emitter FIFO write of the frame; a count that does not fit makes no
// call and answers PLX_STATUS_INVALID_ARG.
PlxStatus WriteFrame(const MasterRef &target, FrameRef frame);
// Readies the WriteFrame of the same frame that comes soon (the library's
// warm-up: no register access, nothing recorded); a count that does not
// fit does nothing.
void WarmFrameWrite(const MasterRef &target, FrameRef frame);
// Takes words.size() words (the console reads DALVO_FIFO_READ_WORDS) from
// the receiver FIFO; an empty FIFO reads DALVO_FIFO_EMPTY_WORD. More than
// DALVO_FIFO_READ_WORDS makes no call and answers PLX_STATUS_INVALID_ARG.
PlxStatus ReadReceiver(const MasterRef &target, std::span<std::uint32_t> words);
PlxStatus ReadStatus(const MasterRef &target, std::uint32_t &status);
PlxStatus WriteControl(const MasterRef &target, std::uint32_t value);

} // namespace ops
