// FifoLoop.cpp: the FIFO write loop and the texts that close a run.
#include "ops/FifoLoop.h"

#include <cstdio>

#include "ops/LoopPacer.h"

namespace ops {

const char kCycleCompletedText[] = "Cycle completed   (Reset button)";

int FormatInterruptText(char *buffer, std::size_t size, std::int32_t completed)
{
    return std::snprintf(buffer, size, "Interrupt : %d loop(s) completed.", static_cast<int>(completed));
}

namespace {

// Counts a failed call; true when the card can no longer be driven (gone,
// or taken by a kernel driver), which ends the run: every later call would
// fail the same way.
bool Note(LoopCounts &counts, PlxStatus status, const char *call)
{
    if (status == PLX_STATUS_OK)
        return false;
    if (counts.failedCalls++ == 0) {
        counts.firstFailure = status;
        counts.firstFailedCall = call;
    }
    counts.lost = status == PLX_STATUS_CARD_GONE || status == PLX_STATUS_IN_USE;
    return counts.lost;
}

} // namespace

LoopCounts RunFifoLoop(FifoLoopHooks &hooks, std::uint32_t &loopIndex)
{
    LoopCounts counts;
    loopIndex = 1;
    if (!hooks.Continues(loopIndex))
        return counts;

    const FineTimerSlack slack;
    // The pause before each write ends ms/loop after the previous write.
    LoopPacer pacer;
    pacer.Start();
    do {
        if (hooks.ResetEachLoop()) {
            if (const std::optional<MasterRef> target = hooks.Target()) {
                if (Note(counts, ResetCard(*target), "PlxPciBoardReset"))
                    break;
                // A card reset before every loop may need the whole pause
                // to settle: the period counts from the reset's end.
                pacer.Start();
            }
        }

        hooks.ShowLoop(loopIndex);
        if (hooks.StopRequested()) {
            counts.stopped = true;
            break;
        }

        // A handler dispatched inside the loop may have changed the count
        // or the card: such a loop makes no write. Nothing runs during the
        // pause, so the check comes before it and the write follows the
        // pause at once.
        const std::optional<MasterRef> target = hooks.Target();
        const FrameRef frame = hooks.Frame();
        const LoopRefusal refusal = !target                    ? LoopRefusal::NoCard
                                    : !WordCountFits(frame.count) ? LoopRefusal::WordCount
                                                                  : LoopRefusal::None;
        hooks.Refusal(refusal);

        // The pause ends ms/loop after the previous write (or the reset), so
        // the time the reset, the repaint and the pump took falls inside it.
        const std::uint32_t ms = LoopSleepMs(hooks.MsPerLoop());
        if (refusal == LoopRefusal::None) {
            pacer.Pause(ms, [&] { WarmFrameWrite(*target, frame); });
            const bool lost = Note(counts, WriteFrame(*target, frame), "VizuvaduridEmitterFIFOWrite");
            ++counts.writes;
            if (lost) {
                ++loopIndex;
                break;
            }
            // The next period counts from the end of this write, so a write
            // that took longer than the one before never shortens the gap.
            pacer.WriteEnded();
        } else {
            pacer.Pause(ms);
            pacer.Start();
        }
        ++loopIndex;
    } while (hooks.Continues(loopIndex));
    counts.completed = loopIndex - 1;
    return counts;
}

} // namespace ops
