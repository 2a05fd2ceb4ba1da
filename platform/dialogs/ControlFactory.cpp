// ControlFactory.cpp: template rows into widgets.
#include "platform/dialogs/ControlFactory.h"

#include "platform/dialogs/AccessibleControls.h"

#include <algorithm>

#include "platform/dialogs/AccessibleControls.h"
#include "platform/dialogs/ButtonControls.h"
#include "platform/dialogs/ComboBoxControl.h"
#include "platform/dialogs/DialogWindow.h"
#include "platform/dialogs/EditControls.h"
#include "platform/dialogs/StaticTextControl.h"
#include "platform/dialogs/UpDownControl.h"

namespace dlg {

namespace {

// Picks the class for the row's kind and returns a widget that has no parent yet; CreateControl
// hands it to the window.
Control *NewControl(DialogWindow &window, const ControlSpec &row)
{
    switch (row.kind) {
    case ControlKind::DefPushButton:
    case ControlKind::PushButton:
        return new PushButtonControl(window, row);
    case ControlKind::AutoCheckBox:
        return new CheckBoxControl(window, row);
    case ControlKind::GroupBox:
        return new GroupBoxControl(window, row);
    case ControlKind::TextCentred:
    case ControlKind::TextLeft:
        return new StaticTextControl(window, row);
    // A multi-line edit shares its class with the rich edit; only the style bit separates it from
    // a single-line one.
    case ControlKind::Edit:
        if (row.styles & Style::MultiLine)
            return new TextEditControl(window, row);
        return new LineEditControl(window, row);
    case ControlKind::RichEdit:
        return new TextEditControl(window, row);
    case ControlKind::UpDown:
        return new UpDownControl(window, row);
    case ControlKind::DropDownList:
        return new ComboBoxControl(window, row);
    }
    // A new ControlKind needs its own case above, because CreateControl uses the result at once.
    return nullptr;
}

// The kinds excluded here keep whatever focus policy their own classes set.
bool TakesFocus(ControlKind kind)
{
    return kind != ControlKind::GroupBox && kind != ControlKind::TextCentred && kind != ControlKind::TextLeft &&
           kind != ControlKind::UpDown;
}

// A drop-down list's template height is that of the open list; the closed
// box is as high as its font needs.
void PlaceComboBox(ComboBoxControl &combo, const QRect &rect)
{
    const int boxHeight = combo.minimumSizeHint().height();
    combo.setGeometry(rect.x(), rect.y(), rect.width(), boxHeight);
    const int itemHeight = std::max(1, combo.fontMetrics().height());
    // The height left under the closed box sets the number of rows: a template height of 100 with
    // a box of 24 and items of 15 gives 76 / 15 = 5. A template no taller than the box still gets
    // one row.
    combo.setMaxVisibleItems(std::max(1, (rect.height() - boxHeight) / itemHeight));
}

} // namespace

Control *CreateControl(DialogWindow &window, const ControlSpec &row, Control *previous)
{
    Control *control = NewControl(window, row);
    QWidget *widget = control->Widget();
    // Has to wait until the constructor is done, since the interface is chosen by the widget's
    // dynamic type.
    RenewAccessibleInterface(widget);
    // From here the window owns the widget, and the geometry set below counts in the window's
    // coordinates.
    widget->setParent(&window);
    const QRect rect = window.Units().ToPixels(row.x, row.y, row.w, row.h);
    if (auto *combo = dynamic_cast<ComboBoxControl *>(control))
        PlaceComboBox(*combo, rect);
    else
        widget->setGeometry(rect);

    // Without the tab stop style a control can still be focused by clicking it, but Tab passes it
    // by.
    if (TakesFocus(row.kind))
        widget->setFocusPolicy((row.styles & Style::TabStop) ? Qt::StrongFocus : Qt::ClickFocus);
    if (row.styles & Style::Disabled)
        widget->setEnabled(false);
    // Hiding it explicitly keeps it hidden when the window is shown later; other children appear
    // with the window.
    if (row.styles & Style::Hidden)
        widget->setHidden(true);
    if (row.accessibleName != nullptr)
        widget->setAccessibleName(QString::fromUtf8(row.accessibleName));

    // Comes last, when the up-down control has its parent, place and state. With no previous
    // control it simply gets no buddy here.
    if (auto *upDown = dynamic_cast<UpDownControl *>(control)) {
        if ((row.styles & Style::AutoBuddy) && previous != nullptr)
            upDown->AttachBuddy(previous);
    }
    return control;
}

} // namespace dlg
