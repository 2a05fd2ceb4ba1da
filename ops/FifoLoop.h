// FifoLoop.h: the FIFO write loop, as the console's "Dalvo FIFO write" runs
// it and the tool's write command: per loop the card's reset (when asked),
// the loop shown, the stop check, the pause to ms/loop after the previous
// write, the write. What the loop writes, where, how long it pauses and
// whether it goes on are asked of the caller's hooks at every loop, because
// the console's handlers may change them during a run. The run's closing
// texts are here too, once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "devices/PlxApi.h"
#include "ops/Cards.h"
#include "ops/MasterOperations.h"

namespace ops {

// Why a loop made no write.
enum class LoopRefusal { None, NoCard, WordCount };

class FifoLoopHooks {
public:
    virtual ~FifoLoopHooks() = default;
    // Whether loop `loop` runs: asked for loop 1 before the run, then after
    // each write with the next loop's number.
    virtual bool Continues(std::uint32_t loop) = 0;
    virtual bool ResetEachLoop() = 0;
    // The master of this loop's reset and write; nothing without a card.
    virtual std::optional<MasterRef> Target() = 0;
    virtual FrameRef Frame() = 0;
    // The period; bounded by LoopSleepMs (ops/LoopPacer.h) before the pause.
    virtual std::uint32_t MsPerLoop() = 0;
    // Before the stop check of each loop: show loop `loop`, let one message
    // through (the console repaints and pumps here, the tool prints).
    virtual void ShowLoop(std::uint32_t loop) = 0;
    virtual bool StopRequested() = 0;
    // Each loop, before its pause: whether its write goes, and why not.
    virtual void Refusal(LoopRefusal /*refusal*/) {}
};

struct LoopCounts {
    bool stopped = false;
    // Loops whose write step ran: the loop index minus 1 when the run ends.
    std::uint32_t completed = 0;
    std::uint32_t writes = 0; // FIFO writes made
    std::uint32_t failedCalls = 0;
    const char *firstFailedCall = nullptr; // "PlxPciBoardReset", "VizuvaduridEmitterFIFOWrite"
    PlxStatus firstFailure = PLX_STATUS_OK;
    // The run ended early: the card went away or a kernel driver took it
    // (a call answered CARD_GONE or IN_USE); firstFailure says which.
    bool lost = false;
};

// Runs the loop. `loopIndex` is the loop in progress, counted from 1, kept
// where the caller's Stop handler reads it: after a run that reached its
// count, one more than its last loop; after a stop, the loop that saw it.
// The thread runs with a fine timer slack while the loop goes on.
LoopCounts RunFifoLoop(FifoLoopHooks &hooks, std::uint32_t &loopIndex);

// Hooks of a run whose settings stay as they are: `loops` loops of `frame`
// to `target` every `msPerLoop`. ShowLoop and StopRequested are for the
// user to give (they show nothing and never stop here).
class SteadyLoop : public FifoLoopHooks {
public:
    SteadyLoop(MasterRef target, FrameRef frame, std::uint32_t loops, std::uint32_t msPerLoop, bool resetEachLoop)
        : m_target(target), m_frame(frame), m_loops(loops), m_msPerLoop(msPerLoop), m_resetEachLoop(resetEachLoop)
    {
    }
    bool Continues(std::uint32_t loop) override { return loop <= m_loops; }
    bool ResetEachLoop() override { return m_resetEachLoop; }
    std::optional<MasterRef> Target() override { return m_target; }
    FrameRef Frame() override { return m_frame; }
    std::uint32_t MsPerLoop() override { return m_msPerLoop; }
    void ShowLoop(std::uint32_t /*loop*/) override {}
    bool StopRequested() override { return false; }

private:
    MasterRef m_target;
    FrameRef m_frame;
    std::uint32_t m_loops;
    std::uint32_t m_msPerLoop;
    bool m_resetEachLoop;
};

// The end of a run that reached its count, as the status line shows it.
extern const char kCycleCompletedText[];
// The end of a stopped run, with the number of loops completed, into
// `buffer` (snprintf's rule); returns what snprintf returns.
int FormatInterruptText(char *buffer, std::size_t size, std::int32_t completed);

} // namespace ops
