// BoardSelection.cpp: the selected card: choosing it in the board combo box,
// resetting it, and the one way device calls reach it.
#include "dialog/MasterTestDlg.h"
#include "board/Boards.h"

std::int32_t g_selectedBoard;

std::optional<OpenCard> SelectedOpenCard()
{
    if (g_selectedBoard < 0 || g_selectedBoard >= kMaxOpenBoards)
        return std::nullopt;
    const PlxDeviceHandle handle = g_boardHandles[g_selectedBoard];
    if (handle == nullptr)
        return std::nullopt;
    return OpenCard{handle, &g_masters[0][g_selectedBoard]};
}

void CMasterTestDlg::OnCloseupBoardCombo()
{
    UpdateData(dlg::TRUE);

    // Every record is compared, byte for byte; the last match wins.
    DeviceLocation &location = g_boardConfig.location;
    for (std::uint32_t i = 0; i < g_boardCount; ++i) {
        if (m_boardName != g_boards[i].name)
            continue;
        SetLocation(location, g_boards[i]);
        g_selectedBoard = static_cast<std::int32_t>(i);
    }
    FillMemoryMap(&g_boardConfig);
}

void CMasterTestDlg::OnResetBoard()
{
    // A card that was never opened has no handle to reset.
    if (const std::optional<OpenCard> card = SelectedOpenCard())
        PlxPciBoardReset(card->handle);
}
