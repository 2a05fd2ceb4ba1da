// ControlFactory.h: one control widget from one template row.
#pragma once

#include "platform/dialogs/Template.h"

namespace dlg {

class Control;
class DialogWindow;

// Builds the control as a child of `window`, placed in pixels from its
// dialog units, with its styles applied. `previous` is the control before it
// in template order (an up-down control's automatic buddy), or null.
Control *CreateControl(DialogWindow &window, const ControlSpec &row, Control *previous);

} // namespace dlg
