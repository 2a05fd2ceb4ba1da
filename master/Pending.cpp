// Placeholders so the tree links until master/ lands; each moves to its real file.
#include "app/MasterTestDlg.h"

void CMasterTestDlg::OnFifoWrite() {}
void CMasterTestDlg::OnStop() {}
void CMasterTestDlg::OnChangeMsPerLoop() {}
void CMasterTestDlg::PumpOneMessage() {}
void CMasterTestDlg::WriteFrameOnce() {}
void CMasterTestDlg::OnFifoRead() {}
void CMasterTestDlg::OnStatusRead() {}
void CMasterTestDlg::OnCtrlWrite() {}
void CMasterTestDlg::OnCancel() { dlg::Dialog::OnCancel(); }
