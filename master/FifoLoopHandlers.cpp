// FifoLoopHandlers.cpp: the FIFO write loop with its Stop, the ms/loop handler, and
// Escape or the close box, which stop a run as Exit does.
#include "master/FifoLoopHandlers.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "board/Boards.h"
#include "dialog/ControlIds.h"
#include "dialog/MasterTestDlg.h"
#include "dialog/StatusLine.h"
#include "frames/FrameWords.h"
#include "ops/FifoLoop.h"
#include "platform/dialogs/InputPump.h"

std::uint32_t g_loopIndex = 0;
std::int32_t g_stopRequested = 0;
std::uint32_t g_loopDelayMs = kStartLoopDelayMs;

namespace {

constexpr const char *kNoRunWords = "No run: words/buffer must be 1 to 256";
constexpr const char *kNoRunBoard = "No run: the selected board is not open";
constexpr const char *kNoWriteWords = "No write: words/buffer must be 1 to 256";

// A run goes on: Escape and the close box then stop it.
bool s_runInProgress = false;

// What lives exactly as long as a run: the note that it goes on and the
// hold on the dialog's input (one event per pump).
class RunScope {
public:
    explicit RunScope(dlg::Dialog &dialog) : m_hold(dialog) { s_runInProgress = true; }
    ~RunScope() { s_runInProgress = false; }
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;

private:
    dlg::InputHold m_hold;
};

// The loop as the dialog runs it: every setting is read again at each loop,
// since a handler dispatched by the pump may change it during the run.
class DialogLoop : public ops::FifoLoopHooks {
public:
    explicit DialogLoop(CMasterTestDlg &dialog) : m_dialog(dialog), m_currentLoop(dialog.GetDlgItem(ids::kCurrentLoop))
    {
    }

    bool Continues(std::uint32_t loop) override { return static_cast<double>(loop) <= m_dialog.m_loopCount; }
    bool ResetEachLoop() override { return m_dialog.m_resetEveryLoop != dlg::FALSE; }
    std::optional<ops::MasterRef> Target() override { return SelectedMaster1(); }
    ops::FrameRef Frame() override { return {g_frameWords, m_dialog.m_wordsPerBuffer}; }
    std::uint32_t MsPerLoop() override { return g_loopDelayMs; }

    void ShowLoop(std::uint32_t loop) override
    {
        const auto shown =
            std::to_chars(g_textBuf, g_textBuf + sizeof g_textBuf - 1, static_cast<std::int32_t>(loop));
        *shown.ptr = '\0';
        m_currentLoop.SetWindowText(std::string_view(g_textBuf, shown.ptr));
        m_dialog.PumpOneMessage();
    }

    bool StopRequested() override { return g_stopRequested == 1; }

    // A loop that makes no write says why on the status line, once; "Reset"
    // comes back with the next write.
    void Refusal(ops::LoopRefusal refusal) override
    {
        const char *text = refusal == ops::LoopRefusal::NoCard      ? kNoWriteBoard
                           : refusal == ops::LoopRefusal::WordCount ? kNoWriteWords
                                                                    : nullptr;
        if (text != m_refusalShown) {
            ShowStatusLine(m_dialog, text != nullptr ? text : "Reset");
            m_refusalShown = text;
        }
    }

private:
    CMasterTestDlg &m_dialog;
    dlg::Wnd m_currentLoop;
    // The refusal the status line shows for the loop, or nullptr while writes go.
    const char *m_refusalShown = nullptr;
};

} // namespace

void CMasterTestDlg::OnFifoWrite()
{
    UpdateData(dlg::TRUE);

    // A count outside the frame buffer never reaches the FIFO write, and a
    // card that was never opened is never written to.
    if (!ops::WordCountFits(m_wordsPerBuffer)) {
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

    {
        const RunScope run(*this);
        DialogLoop loop(*this);
        if (ops::RunFifoLoop(loop, g_loopIndex).stopped)
            return;
    }

    std::snprintf(g_textBuf, sizeof g_textBuf, "%s", ops::kCycleCompletedText);
    GetDlgItem(ids::kFifoWrite).EnableWindow(true);
    GetDlgItem(ids::kStop).EnableWindow(false);
    ShowStatusLine(*this);
    UpdateData(dlg::FALSE);
}

void CMasterTestDlg::PumpOneMessage()
{
    dlg::PumpOneInputEvent();
}

void CMasterTestDlg::OnStop()
{
    const auto completed = static_cast<std::int32_t>(g_loopIndex - 1);
    g_stopRequested = 1;
    ops::FormatInterruptText(g_textBuf, sizeof g_textBuf, completed);
    ShowStatusLine(*this);
    GetDlgItem(ids::kFifoWrite).EnableWindow(true);
    GetDlgItem(ids::kStop).EnableWindow(false);
}

void CMasterTestDlg::OnChangeMsPerLoop()
{
    UpdateData(dlg::TRUE);
    g_loopDelayMs = m_msPerLoop;
}

void CMasterTestDlg::CancelDialog()
{
    // During a run, Escape and the close box stop it as Exit does: the loop
    // returns at its next check, and the dialog then ends. Otherwise the
    // dialog ends at once, with no exchange.
    if (s_runInProgress)
        OnStop();
    dlg::Dialog::OnCancel();
}
