// MainTemplate.h: template 102, the main dialog.
#pragma once

#include "platform/dialogs/Template.h"

extern const dlg::DialogTemplate kMainDialogTemplate;
