// BoardConfigTemplate.h: template 131, the board configuration dialog.
#pragma once

#include "platform/dialogs/Template.h"

extern const dlg::DialogTemplate kBoardConfigDialogTemplate;
