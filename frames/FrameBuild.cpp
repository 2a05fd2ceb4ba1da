// FrameBuild.cpp: the byte list read from the dialog, and a built frame shown.
#include "frames/FrameBuild.h"

#include "dialog/MasterTestDlg.h"
#include "frames/FrameWords.h"

void ReadByteListText(std::string_view text, ByteList &list, std::string_view source)
{
    list.count = TellCut(ClampCount(ParseByteList(text, list), kByteListCapacity), source, "bytes");
}

void ShowBuiltFrame(CMasterTestDlg &dialog, const ops::BuiltFrame &frame, std::string_view source)
{
    dialog.m_wordsPerBuffer = TellCut(frame.words, source, "frame words");
    dialog.m_frameText = FormatWordList(g_frameWords, dialog.m_wordsPerBuffer);
}
