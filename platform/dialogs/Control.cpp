// Control.cpp: the part every control widget shares.
#include "platform/dialogs/Control.h"

#include <QWidget>

#include "platform/dialogs/DialogWindow.h"

namespace dlg {

Control::Control(DialogWindow &window, const ControlSpec &row)
    : window_(window), id_(row.id), styles_(row.styles)
{
}

void Control::Notify(Notification code) const
{
    window_.ControlNotification(id_, code);
}

Control *ControlOf(QWidget *widget)
{
    return dynamic_cast<Control *>(widget);
}

} // namespace dlg
