// BoardSelection.cpp: the selected card: choosing it in the board combo box,
// resetting it, and the one way device calls reach it.
#include "board/Boards.h"
#include "dialog/MasterTestDlg.h"
#include "ops/MasterOperations.h"

std::int32_t g_selectedBoard;

std::optional<ops::MasterRef> SelectedMaster1()
{
    return ops::OpenedMaster(ConsoleCardSlots(), g_selectedBoard, 1);
}

std::optional<OpenCard> SelectedOpenCard()
{
    const std::optional<ops::MasterRef> master = SelectedMaster1();
    if (!master)
        return std::nullopt;
    return OpenCard{master->handle, master->master};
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
    if (const std::optional<ops::MasterRef> master = SelectedMaster1())
        ops::ResetCard(*master);
}
