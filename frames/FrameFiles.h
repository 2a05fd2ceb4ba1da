// FrameFiles.h: the frame files' one global.
#pragma once

#include "platform/dialogs/Types.h"

// Full path of the file last chosen in the open or the save dialog.
extern dlg::CString g_filePath;
