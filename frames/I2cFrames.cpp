// I2cFrames.cpp: the I2C byte list into frame words, the I2C buffer write
// and the I2C buffer read, on master 1 of the selected card.
#include <optional>

#include "board/Boards.h"
#include "dialog/MasterTestDlg.h"
#include "dialog/StatusLine.h"
#include "frames/BufferRef.h"
#include "frames/FrameBuild.h"
#include "frames/FrameWords.h"
#include "ops/Frames.h"

namespace {

constexpr const char *kI2cSource = "I2C frame";
constexpr const char *kNoWriteEmpty = "No write: the I2C frame is empty";
constexpr const char *kReadRefused = "Read I2C: the library refused the read";

} // namespace

void CMasterTestDlg::OnI2cToFrame()
{
    UpdateData(dlg::TRUE);
    ByteList list;
    ReadByteListText(m_i2cText, list, kI2cSource);
    ShowBuiltFrame(*this, ops::BuildI2cFrame(g_frameWords, list), kI2cSource);
    UpdateData(dlg::FALSE);
}

void CMasterTestDlg::OnWriteI2cBuffer()
{
    UpdateData(dlg::TRUE);
    ByteList list;
    ReadByteListText(m_i2cText, list, kI2cSource);

    // An empty list has no data and no first byte: nothing is written, and
    // its frame is built as "--->" builds it.
    const ops::BuiltFrame frame = ops::BuildI2cBufferFrame(g_frameWords, list, SelectedMaster1(), g_bufferRef);
    if (frame.buffer == ops::BufferCall::SkippedEmpty)
        ShowStatusLine(*this, kNoWriteEmpty);
    else if (frame.buffer == ops::BufferCall::SkippedNoCard)
        ShowStatusLine(*this, kNoWriteBoard);
    ShowBuiltFrame(*this, frame, kI2cSource);
    UpdateData(dlg::FALSE);
}

void CMasterTestDlg::OnReadI2cBuffer()
{
    // m_i2cReadCount follows its edit through the change handler: no exchange
    // first. Without a card nothing is read, and the frame stays as it was.
    const std::optional<ops::MasterRef> master = SelectedMaster1();
    if (!master) {
        ShowStatusLine(*this, kNoReadBoard);
        return;
    }
    const ops::BuiltFrame frame = ops::ReadI2cBuffer(g_frameWords, *master, m_i2cReadCount, g_bufferRef);
    // A read the library refuses (more bytes than a frame holds) still left
    // a frame in the buffer; the frame shows with its cut, and the status
    // line says the read itself did not go as asked.
    if (frame.BufferFailed())
        ShowStatusLine(*this, kReadRefused);
    ShowBuiltFrame(*this, frame, "Read I2C");
    UpdateData(dlg::FALSE);
}
