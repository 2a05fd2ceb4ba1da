// StatusLine.cpp: writing the dialog's status line (the caption of 1093).
#include "master/StatusLine.h"

#include <cstdio>

#include "app/ControlIds.h"
#include "app/MasterTestDlg.h"

void ShowStatusLine(const CMasterTestDlg &dialog, const char *text)
{
    std::snprintf(g_textBuf, sizeof g_textBuf, "%s", text);
    dialog.GetDlgItem(ids::kResetBoard).SetWindowText(g_textBuf);
}
