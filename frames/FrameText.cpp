// FrameText.cpp: the frame editor's text read into the frame on every edit.
#include "app/MasterTestDlg.h"
#include "frames/FrameWords.h"
#include "frames/HexText.h"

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
    m_wordsPerBuffer = ClampCount(lines, kFrameWordCount, "Dalvo frame", "lines", !g_frameTextCut);
    g_frameTextCut = lines > kFrameWordCount;
    UpdateData(dlg::FALSE);
}
