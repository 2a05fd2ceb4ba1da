// FrameText.cpp: the frame editor's text read into the frame on every edit.
#include "app/MasterTestDlg.h"
#include "frames/FrameWords.h"

namespace {

// The text had more lines than the frame holds at the last edit. The
// operator is told once when a text goes past the frame, not at every
// keystroke made while it stays past it.
bool g_frameTextCut = false;

} // namespace

void CMasterTestDlg::OnChangeFrameText()
{
    UpdateData(dlg::TRUE);
    const int lines = ParseFrameText(m_frameText);
    const ClampedCount words = ClampWordCount(lines);
    if (!g_frameTextCut)
        TellCut(words, "Dalvo frame", "lines");
    m_wordsPerBuffer = words.kept;
    g_frameTextCut = words.Cut();
    UpdateData(dlg::FALSE);
}
