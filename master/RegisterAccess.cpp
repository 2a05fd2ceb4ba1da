// RegisterAccess.cpp: direct access to master 1 of the selected card: the
// receiver FIFO read, the status read and the control register write.
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "board/Boards.h"
#include "devices/Dalvo.h"
#include "dialog/MasterTestDlg.h"
#include "dialog/StatusLine.h"
#include "ops/MasterOperations.h"
#include "rules/HexText.h"

namespace {

constexpr const char *kNoWriteValue = "No write: the control value is not hexadecimal";

// Both reads format their text in a buffer of this size.
constexpr std::size_t kReadTextChars = 2048;

// The card a read goes to. Without one nothing is read: the status line says
// so and the read-back box is emptied rather than left showing an earlier
// read as if it were this one.
std::optional<ops::MasterRef> MasterToRead(CMasterTestDlg &dialog)
{
    std::optional<ops::MasterRef> master = SelectedMaster1();
    if (!master) {
        ShowStatusLine(dialog, kNoReadBoard);
        dialog.m_readText.clear();
        dialog.UpdateData(dlg::FALSE);
    }
    return master;
}

} // namespace

void CMasterTestDlg::OnFifoRead()
{
    UpdateData(dlg::TRUE);
    const std::optional<ops::MasterRef> master = MasterToRead(*this);
    if (!master)
        return;

    std::array<std::uint32_t, DALVO_FIFO_READ_WORDS> words{};
    ops::ReadReceiver(*master, words);
    m_readText = FormatWordLines(words.data(), DALVO_FIFO_READ_WORDS);
    UpdateData(dlg::FALSE);
}

void CMasterTestDlg::OnStatusRead()
{
    UpdateData(dlg::TRUE);
    const std::optional<ops::MasterRef> master = MasterToRead(*this);
    if (!master)
        return;

    std::uint32_t status = 0;
    ops::ReadStatus(*master, status);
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
    const std::optional<ops::MasterRef> master = SelectedMaster1();
    if (!master) {
        ShowStatusLine(*this, kNoWriteBoard);
        return;
    }
    ops::WriteControl(*master, value);
}
