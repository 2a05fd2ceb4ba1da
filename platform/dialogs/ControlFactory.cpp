// ControlFactory.cpp: template rows into widgets.
#include "ControlFactory.h"

#include <algorithm>

#include "ButtonControls.h"
#include "ComboBoxControl.h"
#include "DialogWindow.h"
#include "EditControls.h"
#include "StaticTextControl.h"
#include "UpDownControl.h"

namespace dlg {

namespace {

Control *NewControl(DialogWindow &window, const ControlSpec &spec)
{
    switch (spec.kind) {
    case ControlKind::DefPushButton:
    case ControlKind::PushButton:
        return new PushButtonControl(window, spec);
    case ControlKind::AutoCheckBox:
        return new CheckBoxControl(window, spec);
    case ControlKind::GroupBox:
        return new GroupBoxControl(window, spec);
    case ControlKind::TextCentred:
    case ControlKind::TextLeft:
        return new StaticTextControl(window, spec);
    case ControlKind::Edit:
        if (spec.styles & Style::MultiLine)
            return new TextEditControl(window, spec);
        return new LineEditControl(window, spec);
    case ControlKind::RichEdit:
        return new TextEditControl(window, spec);
    case ControlKind::UpDown:
        return new UpDownControl(window, spec);
    case ControlKind::DropDownList:
        return new ComboBoxControl(window, spec);
    }
    return nullptr;
}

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
    combo.setMaxVisibleItems(std::max(1, (rect.height() - boxHeight) / itemHeight));
}

} // namespace

Control *CreateControl(DialogWindow &window, const ControlSpec &spec, Control *previous)
{
    Control *control = NewControl(window, spec);
    QWidget *widget = control->widget();
    widget->setParent(&window);
    const QRect rect = window.units().toPixels(spec.x, spec.y, spec.w, spec.h);
    if (auto *combo = dynamic_cast<ComboBoxControl *>(control))
        PlaceComboBox(*combo, rect);
    else
        widget->setGeometry(rect);

    if (TakesFocus(spec.kind))
        widget->setFocusPolicy((spec.styles & Style::TabStop) ? Qt::StrongFocus : Qt::ClickFocus);
    if (spec.styles & Style::Disabled)
        widget->setEnabled(false);
    if (spec.styles & Style::Hidden)
        widget->setHidden(true);
    if (spec.accessibleName != nullptr)
        widget->setAccessibleName(QString::fromUtf8(spec.accessibleName));

    if (auto *upDown = dynamic_cast<UpDownControl *>(control)) {
        if ((spec.styles & Style::AutoBuddy) && previous != nullptr)
            upDown->attachBuddy(previous);
    }
    return control;
}

} // namespace dlg
