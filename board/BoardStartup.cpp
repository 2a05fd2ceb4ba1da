// BoardStartup.cpp: the board table and the start-up steps that list the
// cards found in the board combo box and open them, with their four masters.
#include <cstdio>

#include "board/Boards.h"
#include "dialog/ControlIds.h"
#include "dialog/MasterTestDlg.h"
#include "dialog/StatusLine.h"
#include "ops/Cards.h"
#include "platform/dialogs/Services.h"

BoardRecord g_boards[kMaxBoards];
std::uint32_t g_boardCount;
PlxDeviceHandle g_boardHandles[kMaxOpenBoards];
MasterDescriptor g_masters[kMastersPerBoard][kMaxOpenBoards];

void TellCardsOutsideScan()
{
    const std::string program = dlg::ApplicationName();
    for (const PlxPciAddress &address : ops::CardsOutsideScan())
        std::fprintf(stderr, "%s: card %s (10b5:9030) is not listed: the console scans function 0 of domain 0000 on "
                             "buses 00-03, and it is at %s\n",
                     program.c_str(), ops::AddressText(address).c_str(), ops::OutsideScanReason(address).c_str());
}

ops::CardSlots ConsoleCardSlots()
{
    return ops::CardSlots{g_boardHandles, g_masters, nullptr};
}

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
    ops::OpenSteps steps;
    steps.resetMaster1 = true;
    // The library writes the IDs back from the card.
    steps.opened = [this](std::uint32_t, const DeviceLocation &location) {
        if (ops::IsPlx9030(location)) {
            std::snprintf(g_textBuf, sizeof g_textBuf, "Vizuvadurid board opened (Reset button)");
            ShowStatusLine(*this);
            UpdateData(dlg::FALSE);
        }
    };
    ops::OpenCards(g_boards, g_boardCount, g_boardConfig.location, ConsoleCardSlots(), steps);
}
