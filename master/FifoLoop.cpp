// FifoLoop.cpp: the FIFO write loop with its Stop, the ms/loop handler, and
// Escape or the close box, which stop a run as Exit does.
#include "master/FifoLoop.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "app/ControlIds.h"
#include "app/MasterTestDlg.h"
#include "app/StatusLine.h"
#include "board/Boards.h"
#include "devices/Dalvo.h"
#include "devices/PlxApi.h"
#include "frames/FrameWords.h"
#include "master/LoopPacer.h"
#include "platform/dialogs/InputPump.h"

std::uint32_t g_loopIndex = 0;
std::int32_t g_stopRequested = 0;
std::uint32_t g_loopDelayMs = kStartLoopDelayMs;

namespace {

constexpr const char *kNoRunWords = "No run: words/buffer must be 1 to 256";
constexpr const char *kNoRunBoard = "No run: the selected board is not open";
constexpr const char *kNoWriteWords = "No write: words/buffer must be 1 to 256";

bool WordCountFits(int words)
{
    return words >= 1 && words <= kFrameWordCount;
}

// Where the warm-up leaves what it read, so that the reads are made.
volatile std::uint32_t s_warmSink = 0;

// Reads the words and the descriptor the write is about to pass, so that a
// long pause does not leave them to come from memory after its deadline.
// No device call: nothing reaches a register or the record.
void WarmFrameData(const MasterDescriptor &master, int words)
{
    std::uint32_t sum = 0;
    for (int i = 0; i < words; ++i)
        sum += g_frameWords[i];
    const auto *bytes = reinterpret_cast<const unsigned char *>(&master);
    for (std::size_t i = 0; i < sizeof master; ++i)
        sum += bytes[i];
    s_warmSink = sum;
}

// A run goes on: Escape and the close box then stop it.
bool s_runInProgress = false;
// The refusal the status line shows for the loop, or nullptr while writes go.
const char *s_loopRefusalShown = nullptr;
// The pause before each write: it ends ms/loop after the previous write.
LoopPacer s_pacer;

// What lives exactly as long as a run: the note that it goes on, the hold
// on the dialog's input (one event per pump), the fine timer slack.
class RunScope {
public:
    explicit RunScope(dlg::Dialog &dialog) : m_hold(dialog)
    {
        s_runInProgress = true;
        s_loopRefusalShown = nullptr;
    }
    ~RunScope() { s_runInProgress = false; }
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;

private:
    dlg::InputHold m_hold;
    FineTimerSlack m_slack;
};

} // namespace

void CMasterTestDlg::OnFifoWrite()
{
    UpdateData(dlg::TRUE);

    // A count outside the frame buffer never reaches the FIFO write, and a
    // card that was never opened is never written to.
    if (!WordCountFits(m_wordsPerBuffer)) {
        ShowStatusLine(*this, kNoRunWords);
        return;
    }
    if (!SelectedOpenCard()) {
        ShowStatusLine(*this, kNoRunBoard);
        return;
    }

    if (g_stopRequested == 1)
        g_stopRequested = 0;
    GetDlgItem(ids::kFifoWrite).EnableWindow(false);
    GetDlgItem(ids::kStop).EnableWindow(true);
    ShowStatusLine(*this, "Reset");
    UpdateData(dlg::FALSE);

    g_loopIndex = 1;
    if (!(1.0 > m_loopCount)) {
        const RunScope run(*this);
        s_pacer.Start();
        const dlg::Wnd currentLoop = GetDlgItem(ids::kCurrentLoop);
        do {
            if (m_resetEveryLoop != dlg::FALSE) {
                if (const std::optional<OpenCard> card = SelectedOpenCard()) {
                    PlxPciBoardReset(card->handle);
                    // A card reset before every loop may need the whole
                    // pause to settle: the period counts from its end.
                    s_pacer.Start();
                }
            }

            const auto shown = std::to_chars(g_textBuf, g_textBuf + sizeof g_textBuf - 1,
                                             static_cast<std::int32_t>(g_loopIndex));
            *shown.ptr = '\0';
            currentLoop.SetWindowText(std::string_view(g_textBuf, shown.ptr));

            PumpOneMessage();
            if (g_stopRequested == 1)
                return;

            WriteFrameOnce();
            ++g_loopIndex;
        } while (static_cast<double>(g_loopIndex) <= m_loopCount);
    }

    std::snprintf(g_textBuf, sizeof g_textBuf, "Cycle completed   (Reset button)");
    GetDlgItem(ids::kFifoWrite).EnableWindow(true);
    GetDlgItem(ids::kStop).EnableWindow(false);
    ShowStatusLine(*this);
    UpdateData(dlg::FALSE);
}

void CMasterTestDlg::WriteFrameOnce()
{
    // A handler dispatched inside the loop may have changed the count or the
    // selected card: such a loop makes no write and the status line says why,
    // once; "Reset" comes back with the next write. Nothing runs during the
    // pause, so the check comes before it and the write follows the pause at
    // once.
    const std::optional<OpenCard> card = SelectedOpenCard();
    const char *refusal = !card ? kNoWriteBoard : !WordCountFits(m_wordsPerBuffer) ? kNoWriteWords : nullptr;
    if (refusal != s_loopRefusalShown) {
        ShowStatusLine(*this, refusal != nullptr ? refusal : "Reset");
        s_loopRefusalShown = refusal;
    }

    // The pause ends ms/loop after the previous write (or the reset), so the
    // time the reset, the repaint and the pump took falls inside it.
    if (refusal != nullptr) {
        s_pacer.Pause(LoopSleepMs(g_loopDelayMs));
        s_pacer.Start();
        return;
    }
    MasterDescriptor *const master = card->master1;
    s_pacer.Pause(LoopSleepMs(g_loopDelayMs), [master, words = m_wordsPerBuffer] { WarmFrameData(*master, words); });
    VizuvaduridEmitterFIFOWrite(master, g_frameWords, m_wordsPerBuffer);
    // The next period counts from the end of this write, so a write that
    // took longer than the one before never shortens the gap.
    s_pacer.WriteEnded();
}

void CMasterTestDlg::PumpOneMessage()
{
    dlg::PumpOneInputEvent();
}

void CMasterTestDlg::OnStop()
{
    const auto completed = static_cast<std::int32_t>(g_loopIndex - 1);
    g_stopRequested = 1;
    std::snprintf(g_textBuf, sizeof g_textBuf, "Interrupt : %d loop(s) completed.", static_cast<int>(completed));
    ShowStatusLine(*this);
    GetDlgItem(ids::kFifoWrite).EnableWindow(true);
    GetDlgItem(ids::kStop).EnableWindow(false);
}

void CMasterTestDlg::OnChangeMsPerLoop()
{
    UpdateData(dlg::TRUE);
    g_loopDelayMs = m_msPerLoop;
}

void CMasterTestDlg::OnCancel()
{
    // During a run, Escape and the close box stop it as Exit does: the loop
    // returns at its next check, and the dialog then ends. Otherwise the
    // dialog ends at once, with no exchange.
    if (s_runInProgress)
        OnStop();
    dlg::Dialog::OnCancel();
}
