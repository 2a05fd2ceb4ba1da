// StatusLine.h: the caption of button 1093, the dialog's status line, and
// the scratch buffer its texts are formatted in. Defined here, inline, so
// that the handlers of board/, frames/ and master/ write it without
// linking against app/.
#pragma once

#include <cstdio>

#include "dialog/ControlIds.h"
#include "dialog/MasterTestDlg.h"

// Scratch buffer in which the title and the status texts are formatted.
inline char g_textBuf[256];

// What the status line says when a device call is skipped because the
// selected card was never opened.
constexpr const char *kNoReadBoard = "No read: the selected board is not open";
constexpr const char *kNoWriteBoard = "No write: the selected board is not open";

// Makes g_textBuf, as the caller formatted it, the status line.
inline void ShowStatusLine(const CMasterTestDlg &dialog)
{
    dialog.GetDlgItem(ids::kResetBoard).SetWindowText(g_textBuf);
}

// Formats `text` into g_textBuf and makes it the status line.
inline void ShowStatusLine(const CMasterTestDlg &dialog, const char *text)
{
    std::snprintf(g_textBuf, sizeof g_textBuf, "%s", text);
    ShowStatusLine(dialog);
}
