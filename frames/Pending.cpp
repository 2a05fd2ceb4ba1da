// Placeholders so the tree links until frames/ lands; each moves to its real file.
#include "app/MasterTestDlg.h"

void CMasterTestDlg::OnChangeFrameText() {}
void CMasterTestDlg::OnI2cToFrame() {}
void CMasterTestDlg::OnWriteI2cBuffer() {}
void CMasterTestDlg::OnReadI2cBuffer() {}
void CMasterTestDlg::PreloadI2cFrame() {}
void CMasterTestDlg::OnTdiToFrame() {}
void CMasterTestDlg::OnTmsToFrame() {}
void CMasterTestDlg::OnWriteTdiBuffer() {}
void CMasterTestDlg::OnWriteTmsBuffer() {}
void CMasterTestDlg::OnOpenFrameFile() {}
void CMasterTestDlg::OnSaveFrameFile() {}
