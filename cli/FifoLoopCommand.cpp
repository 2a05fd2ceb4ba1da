// FifoLoopCommand.cpp: mastertest-cli write: the frame read from a file or
// standard input, then the console's FIFO write loop (ops/FifoLoop.h) with
// its counts and texts, Ctrl+C as its Stop, and a progress line on a terminal.
#include <unistd.h>

#include <csignal>
#include <ctime>

#include "cli/StopSignals.h"
#include "cli/Output.h"
#include "cli/Session.h"
#include "decode/FrameDecoder.h"
#include "ops/FifoLoop.h"
#include "rules/HexFile.h"

namespace cli {

namespace {

// "loop 17 of 1000" on a terminal, redrawn at most ten times a second so
// that a fast loop does not pay for the terminal.
class Progress {
public:
    explicit Progress(std::uint32_t loops) : m_loops(loops), m_shown(isatty(STDERR_FILENO) == 1) {}
    ~Progress() { Clear(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void Show(std::uint32_t loop)
    {
        if (!m_shown)
            return;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const std::int64_t ms = std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
        if (m_drawn && ms - m_lastMs < 100 && loop != m_loops)
            return;
        m_lastMs = ms;
        m_drawn = true;
        std::fprintf(stderr, "\rloop %u of %u", loop, m_loops);
        std::fflush(stderr);
    }

    // Takes the line off the terminal, before the run's closing text.
    void Clear()
    {
        if (m_drawn)
            std::fputs("\r\033[K", stderr);
        m_drawn = false;
    }

private:
    std::uint32_t m_loops;
    bool m_shown;
    bool m_drawn = false;
    std::int64_t m_lastMs = 0;
};

// The command's loop, steady as its options set it: the progress line is
// its display, Ctrl+C its Stop.
class ToolLoop : public ops::SteadyLoop {
public:
    ToolLoop(const Command &command, ops::MasterRef target, ops::FrameRef frame, Progress &progress)
        : SteadyLoop(target, frame, command.loops, command.ms, command.resetEach), m_progress(progress)
    {
    }
    void ShowLoop(std::uint32_t loop) override { m_progress.Show(loop); }
    bool StopRequested() override { return StopSignals::Caught() != 0; }

private:
    Progress &m_progress;
};

// A frame file, or words on standard input, by the frame files' rule.
struct FrameRead {
    std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
    int count = 0;
    std::string error;
};

FrameRead ReadFrame(const std::string &path)
{
    FrameRead frame;
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : path;
    const HexFileRead read =
        standardInput ? ReadHexStream(stdin, frame.words) : ReadHexFile(path.c_str(), frame.words);
    if (read.failure != HexFileRead::Failure::None)
        frame.error = name + ": " + DescribeReadFailure(read);
    else if (read.stopped)
        frame.error = name + ": " + DescribeStop(read);
    else if (read.values == 0)
        frame.error = name + ": no words; a frame of 1 to " + std::to_string(DALVO_FRAME_WORDS) + " words is needed";
    else if (read.values > DALVO_FRAME_WORDS)
        frame.error = name + ": " + std::to_string(read.values) + " words; a frame holds " +
                      std::to_string(DALVO_FRAME_WORDS);
    frame.count = static_cast<int>(read.values);
    return frame;
}

} // namespace

int Session::Write(const Command &command, const CardTarget &target, std::string_view where)
{
    const FrameRead frame = ReadFrame(command.path);
    if (!frame.error.empty()) {
        PrintError(where, "write: " + frame.error);
        return kExitUsage;
    }
    const std::span<const std::uint32_t> words(frame.words.data(), std::size_t(frame.count));
    if (command.decode && !command.json)
        PrintLines(decode::DescribeFrameWords(words));

    // The console's loop: reset (when asked), the loop shown, the stop
    // check, the pause to ms/loop after the previous write, the write.
    // Ctrl+C: the loop sees it at its next check, as the console's loop sees
    // Stop.
    const StopSignals interrupt({SIGINT});
    Progress progress(command.loops);
    ToolLoop loop(command, target.master, {frame.words.data(), frame.count}, progress);
    std::uint32_t loopIndex = 0;
    const ops::LoopCounts counts = ops::RunFifoLoop(loop, loopIndex);
    progress.Clear();
    char text[64];
    if (counts.stopped)
        ops::FormatInterruptText(text, sizeof text, static_cast<std::int32_t>(counts.completed));
    else if (counts.lost)
        std::snprintf(text, sizeof text, "Ended after %u loop(s): %s", unsigned(counts.completed),
                      counts.firstFailure == PLX_STATUS_CARD_GONE ? "the card is gone" : "a kernel driver took the card");
    else
        std::snprintf(text, sizeof text, "%s", ops::kCycleCompletedText);
    if (command.json) {
        JsonObject object = CommandObject(command);
        object.Text("card", PositionOf(target.card))
            .Number("wordsPerBuffer", frame.count)
            .Number("loops", command.loops)
            .Number("msPerLoop", command.ms)
            .Number("completed", counts.completed)
            .Number("failedCalls", counts.failedCalls)
            .Text("text", text);
        if (command.decode)
            object.Raw("decoded", JsonTexts(decode::DescribeFrameWords(words)));
        PrintJson(object);
    } else {
        std::printf("%s\n", text);
    }
    if (counts.failedCalls != 0) {
        PrintError(where, std::to_string(counts.failedCalls) + " device call(s) of the run failed, the first " +
                              std::string(counts.firstFailedCall) + ": " + ops::StatusCodeText(counts.firstFailure));
        return kExitDevice;
    }
    return counts.stopped ? kExitInterrupted : kExitDone;
}

} // namespace cli
