// HelpWindow.h: the help window that F1 opens beside the main dialog.
#pragma once

// Opens the help window without making it modal, owned by the running main
// dialog (it closes with it); raises it when it is already open.
void ShowHelpWindow();
