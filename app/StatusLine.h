// StatusLine.h: the caption of button 1093, the dialog's status line, as
// the master operations write it.
#pragma once

class CMasterTestDlg;

// What the status line says when a device call is skipped because the
// selected card was never opened.
constexpr const char *kNoReadBoard = "No read: the selected board is not open";
constexpr const char *kNoWriteBoard = "No write: the selected board is not open";

// Formats `text` into g_textBuf and makes it the status line.
void ShowStatusLine(const CMasterTestDlg &dialog, const char *text);
