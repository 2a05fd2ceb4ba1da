// StatusLine.h: the caption of button 1093, the dialog's status line, as
// the master operations write it.
#pragma once

class CMasterTestDlg;

// Formats `text` into g_textBuf and makes it the status line.
void ShowStatusLine(const CMasterTestDlg &dialog, const char *text);
