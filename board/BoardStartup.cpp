// BoardStartup.cpp: the start-up steps that list the cards found in the board
// combo box and open them, with their four masters.
#include <cstdio>

#include "dialog/ControlIds.h"
#include "dialog/MasterTestDlg.h"
#include "dialog/StatusLine.h"
#include "board/Boards.h"

PlxDeviceHandle g_boardHandles[kMaxOpenBoards];
MasterDescriptor g_masters[kMastersPerBoard][kMaxOpenBoards];

void CMasterTestDlg::FillBoardCombo()
{
    const dlg::ComboBoxCtrl combo(GetDlgItem(ids::kBoardCombo).Widget());
    for (std::uint32_t i = 0; i < g_boardCount; ++i) {
        m_boardName = g_boards[i].name;
        combo.AddString(m_boardName);
    }
    // m_boardName now names the last card found: the first exchange selects
    // its entry, the second reads back the text the combo box shows.
    UpdateData(dlg::FALSE);
    UpdateData(dlg::TRUE);
}

void CMasterTestDlg::OpenBoards()
{
    // Only kMaxOpenBoards cards have room for a handle and descriptors; the
    // others stay listed but unopened.
    const std::uint32_t openable = g_boardCount < kMaxOpenBoards ? g_boardCount : kMaxOpenBoards;
    DeviceLocation &location = g_boardConfig.location;
    for (std::uint32_t i = 0; i < openable; ++i) {
        SetLocation(location, g_boards[i]);
        // A library that reports success without a handle counts as a failed
        // open: no device call may get a null handle.
        PlxDeviceHandle handle = nullptr;
        if (PlxPciDeviceOpen(&location, &handle) != PLX_STATUS_OK || handle == nullptr)
            continue;

        // The library writes the IDs back from the card.
        if (location.deviceId == kPlx9030DeviceId && location.vendorId == kPlxVendorId) {
            std::snprintf(g_textBuf, sizeof g_textBuf, "Vizuvadurid board opened (Reset button)");
            ShowStatusLine(*this);
            UpdateData(dlg::FALSE);
        }

        g_boardHandles[i] = handle;
        for (int m = 0; m < kMastersPerBoard; ++m)
            VizuvaduridInit(&g_masters[m][i], m + 1, handle);
        VizuvaduridReset(&g_masters[0][i]);
    }
}
