// Control.cpp: the part every control widget shares.
#include "Control.h"

#include <QWidget>

#include "DialogWindow.h"

namespace dlg {

Control::Control(DialogWindow &window, const ControlSpec &row)
    : window_(window), id_(row.id), styles_(row.styles)
{
}

void Control::notify(Notification code) const
{
    window_.controlNotification(id_, code);
}

Control *ControlOf(QWidget *widget)
{
    return dynamic_cast<Control *>(widget);
}

} // namespace dlg
