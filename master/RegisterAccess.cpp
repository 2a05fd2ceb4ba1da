// RegisterAccess.cpp: direct access to master 1 of the selected card: the
// receiver FIFO read, the status read and the control register write.
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "dialog/ControlIds.h"
#include "dialog/MasterTestDlg.h"
#include "dialog/StatusLine.h"
#include "board/Boards.h"
#include "devices/Dalvo.h"
#include "rules/HexText.h"

namespace {

constexpr const char *kNoWriteValue = "No write: the control value is not hexadecimal";

// Both reads format their text in a buffer of this size.
constexpr std::size_t kReadTextChars = 2048;

// The card a read goes to. Without one nothing is read: the status line says
// so and the read-back box is emptied rather than left showing an earlier
// read as if it were this one.
std::optional<OpenCard> CardToRead(CMasterTestDlg &dialog)
{
    std::optional<OpenCard> card = SelectedOpenCard();
    if (!card) {
        ShowStatusLine(dialog, kNoReadBoard);
        dialog.m_readText.clear();
        dialog.UpdateData(dlg::FALSE);
    }
    return card;
}

} // namespace

void CMasterTestDlg::OnFifoRead()
{
    UpdateData(dlg::TRUE);
    const std::optional<OpenCard> card = CardToRead(*this);
    if (!card)
        return;

    std::array<std::uint32_t, DALVO_FIFO_READ_WORDS> words{};
    VizuvaduridReceiverFIFORead(card->master1, words.data(), DALVO_FIFO_READ_WORDS);
    m_readText = FormatWordLines(words.data(), DALVO_FIFO_READ_WORDS);
    UpdateData(dlg::FALSE);
}

void CMasterTestDlg::OnStatusRead()
{
    UpdateData(dlg::TRUE);
    const std::optional<OpenCard> card = CardToRead(*this);
    if (!card)
        return;

    std::uint32_t status = 0;
    VizuvaduridStatusRead(card->master1, &status);
    std::array<char, kReadTextChars> text{};
    std::snprintf(text.data(), text.size(), "%.2X\r\n", static_cast<unsigned>(status));
    m_readText = text.data();
    UpdateData(dlg::FALSE);
}

void CMasterTestDlg::OnCtrlWrite()
{
    // The change handler of edit 1176 keeps m_ctrlText current: no exchange.
    std::uint32_t value = 0;
    if (!ReadHexValue(m_ctrlText, value)) {
        ShowStatusLine(*this, kNoWriteValue);
        return;
    }
    const std::optional<OpenCard> card = SelectedOpenCard();
    if (!card) {
        ShowStatusLine(*this, kNoWriteBoard);
        return;
    }
    VizuvaduridCtrlWrite(card->master1, value);
}
