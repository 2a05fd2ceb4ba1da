// JtagFrames.cpp: the JTAG byte list into TDI and TMS frame words, and the
// JTAG buffer writes, on master 1 of the selected card.
#include <optional>

#include "dialog/MasterTestDlg.h"
#include "dialog/StatusLine.h"
#include "board/Boards.h"
#include "devices/Dalvo.h"
#include "frames/BufferRef.h"
#include "frames/FrameBuild.h"
#include "frames/FrameWords.h"

namespace {

constexpr const char *kJtagSource = "JTAG frame";

using JtagBufferWrite = PlxStatus (*)(BufferRef *, std::int32_t, const std::uint8_t *, std::int32_t);

// The JTAG text into a frame by `convert`; with `write`, the whole list
// goes to that buffer of the master first, unchanged and with its count.
void JtagToFrame(CMasterTestDlg &dialog, FrameConversion convert, JtagBufferWrite write)
{
    dialog.UpdateData(dlg::TRUE);
    ClearFrameWords();
    ByteList list;
    ReadByteListText(dialog.m_jtagText, list, kJtagSource);
    if (write != nullptr) {
        if (const std::optional<OpenCard> card = SelectedOpenCard())
            write(RefreshBufferRef(card->master1), DALVO_JTAG_MODE_REPLACE, list.bytes, list.count);
        else
            ShowStatusLine(dialog, kNoWriteBoard);
    }
    BuildJtagFrame(dialog, list, convert);
    dialog.UpdateData(dlg::FALSE);
}

} // namespace

void CMasterTestDlg::OnTdiToFrame()
{
    JtagToFrame(*this, &TditoDalvo, nullptr);
}

void CMasterTestDlg::OnTmsToFrame()
{
    JtagToFrame(*this, &TmstoDalvo, nullptr);
}

void CMasterTestDlg::OnWriteTdiBuffer()
{
    JtagToFrame(*this, &TditoDalvo, &JtagBufTDIWrite);
}

void CMasterTestDlg::OnWriteTmsBuffer()
{
    JtagToFrame(*this, &TmstoDalvo, &JtagBufTMSWrite);
}
