// FrameText.cpp: the frame editor's text read into the frame on every edit.
#include "dialog/MasterTestDlg.h"
#include "frames/FrameWords.h"

bool g_frameTextCut = false;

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
