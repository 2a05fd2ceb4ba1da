// I2cFrames.cpp: the I2C byte list into frame words, the I2C buffer write
// and the I2C buffer read, on master 1 of the selected card.
#include <optional>

#include "dialog/MasterTestDlg.h"
#include "dialog/StatusLine.h"
#include "board/Boards.h"
#include "devices/Dalvo.h"
#include "frames/BufferRef.h"
#include "frames/FrameBuild.h"
#include "frames/FrameWords.h"
#include "rules/FrameLength.h"

namespace {

constexpr const char *kI2cSource = "I2C frame";
constexpr const char *kNoWriteEmpty = "No write: the I2C frame is empty";
constexpr const char *kReadRefused = "Read I2C: the library refused the read";

} // namespace

void CMasterTestDlg::OnI2cToFrame()
{
    UpdateData(dlg::TRUE);
    ClearFrameWords();
    ByteList list;
    ReadByteListText(m_i2cText, list, kI2cSource);
    BuildI2cFrame(*this, list);
    UpdateData(dlg::FALSE);
}

void CMasterTestDlg::OnWriteI2cBuffer()
{
    UpdateData(dlg::TRUE);
    ClearFrameWords();
    ByteList list;
    ReadByteListText(m_i2cText, list, kI2cSource);

    // The first entry stands for the frame's first byte; the data follow it.
    // An empty list has no data and no first byte: nothing is written, and
    // its frame is built as "--->" builds it.
    if (list.count == 0) {
        ShowStatusLine(*this, kNoWriteEmpty);
    } else {
        if (const std::optional<OpenCard> card = SelectedOpenCard())
            I2cBufferWrite(RefreshBufferRef(card->master1), DALVO_I2C_MODE_EEPROM, list.bytes + 1, list.count - 1);
        else
            ShowStatusLine(*this, kNoWriteBoard);
        list.bytes[0] = DALVO_I2C_BUFFER_FRAME;
    }
    BuildI2cFrame(*this, list);
    UpdateData(dlg::FALSE);
}

void CMasterTestDlg::OnReadI2cBuffer()
{
    // m_i2cReadCount follows its edit through the change handler: no exchange
    // first. Without a card nothing is read, and the frame stays as it was.
    const std::optional<OpenCard> card = SelectedOpenCard();
    if (!card) {
        ShowStatusLine(*this, kNoReadBoard);
        return;
    }
    ClearFrameWords();
    const PlxStatus status =
        I2cBufferRead(RefreshBufferRef(card->master1), DALVO_I2C_MODE_EEPROM, g_frameWords, m_i2cReadCount);
    // A read the library refuses (more bytes than a frame holds) still left
    // a frame in the buffer; the frame shows with its cut, and the status
    // line says the read itself did not go as asked.
    if (status != PLX_STATUS_OK)
        ShowStatusLine(*this, kReadRefused);
    ShowConvertedFrame(*this, I2cReadWordCount(m_i2cReadCount), "Read I2C");
    UpdateData(dlg::FALSE);
}
