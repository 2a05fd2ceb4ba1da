// JtagFrames.cpp: the JTAG byte list into TDI and TMS frame words, and the
// JTAG buffer writes, on master 1 of the selected card.
#include "board/Boards.h"
#include "dialog/MasterTestDlg.h"
#include "dialog/StatusLine.h"
#include "frames/BufferRef.h"
#include "frames/FrameBuild.h"
#include "frames/FrameWords.h"
#include "ops/Frames.h"

namespace {

constexpr const char *kJtagSource = "JTAG frame";

// The JTAG text into a frame for `line`; with `writeBuffer`, the whole list
// goes to that buffer of the master first, unchanged and with its count.
void JtagToFrame(CMasterTestDlg &dialog, ops::JtagLine line, bool writeBuffer)
{
    dialog.UpdateData(dlg::TRUE);
    ByteList list;
    ReadByteListText(dialog.m_jtagText, list, kJtagSource);
    const ops::BuiltFrame frame =
        writeBuffer ? ops::BuildJtagBufferFrame(g_frameWords, line, list, SelectedMaster1(), g_bufferRef)
                    : ops::BuildJtagFrame(g_frameWords, line, list);
    if (frame.buffer == ops::BufferCall::SkippedNoCard)
        ShowStatusLine(dialog, kNoWriteBoard);
    ShowBuiltFrame(dialog, frame, kJtagSource);
    dialog.UpdateData(dlg::FALSE);
}

} // namespace

void CMasterTestDlg::OnTdiToFrame()
{
    JtagToFrame(*this, ops::JtagLine::Tdi, false);
}

void CMasterTestDlg::OnTmsToFrame()
{
    JtagToFrame(*this, ops::JtagLine::Tms, false);
}

void CMasterTestDlg::OnWriteTdiBuffer()
{
    JtagToFrame(*this, ops::JtagLine::Tdi, true);
}

void CMasterTestDlg::OnWriteTmsBuffer()
{
    JtagToFrame(*this, ops::JtagLine::Tms, true);
}
