// Placeholders so the tree links until board/ lands; each moves to its real file.
#include "app/MasterTestDlg.h"
#include "board/Boards.h"

// Supplies do-nothing bodies for the board config dialog and for the board steps of the main
// dialog, so that code calling them links. The scan answers 0 cards, the other steps return at
// once, and the dialog shows a single button.
static const dlg::ControlSpec kNoControls[] = {{1, dlg::ControlKind::DefPushButton, "OK", 89, 214, 50, 14, dlg::Style::TabStop}};
// Despite its name, kNoControls gives the dialog one control, the OK button.
static const dlg::DialogTemplate kPendingTemplate{131, "Board Config Dialog", 0, 0, 228, 239, "MS Sans Serif", 8, 0, kNoControls};
CBoardConfigDlg::CBoardConfigDlg() : dlg::Dialog(kPendingTemplate) {}
void CBoardConfigDlg::DoDataExchange(dlg::DataExchange &) {}
dlg::BOOL CBoardConfigDlg::OnInitDialog() { return dlg::Dialog::OnInitDialog(); }
bool CBoardConfigDlg::OnNotify(int, dlg::Notification) { return false; }
void CBoardConfigDlg::OnChangeFifoWrite() {}
void CBoardConfigDlg::OnChangeFifoRead() {}
void CBoardConfigDlg::OnChangeFlashBase() {}
void CBoardConfigDlg::OnChangePlxRegBase() {}
void CBoardConfigDlg::OnChangeRegion0Size() {}
void CBoardConfigDlg::OnChangeRegion1Size() {}

BoardRecord g_boards[kMaxBoards];
std::uint32_t g_boardCount;
// The record is left untouched; a caller that loops over the count does nothing.
std::uint8_t ScanPciBoards(BoardRecord *) { return 0; }
void CMasterTestDlg::FillBoardCombo() {}
void CMasterTestDlg::OpenBoards() {}
void CMasterTestDlg::OnCloseupBoardCombo() {}
void CMasterTestDlg::OnResetBoard() {}
void CMasterTestDlg::OnBoardConfig() {}
