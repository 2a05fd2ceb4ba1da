// Wnd.cpp: the operations on control handles.
#include "Wnd.h"

#include "ComboBoxControl.h"
#include "LineEnds.h"
#include "Control.h"
#include "EditControls.h"
#include "UpDownControl.h"

namespace dlg {

namespace {

template <class C>
C *As(QWidget *widget)
{
    return dynamic_cast<C *>(ControlOf(widget));
}

} // namespace

void Wnd::SetWindowText(std::string_view text) const
{
    if (Control *control = ControlOf(widget()))
        control->setWindowText(text);
    else if (widget() != nullptr && ToQString(text) != widget()->windowTitle())
        widget()->setWindowTitle(ToQString(text));
}

CString Wnd::GetWindowText() const
{
    if (Control *control = ControlOf(widget()))
        return control->windowText();
    return widget() != nullptr ? widget()->windowTitle().toStdString() : CString();
}

void Wnd::EnableWindow(bool enable) const
{
    if (widget() != nullptr)
        widget()->setEnabled(enable);
}

bool Wnd::IsWindowEnabled() const { return widget() != nullptr && widget()->isEnabled(); }
bool Wnd::IsWindowVisible() const { return widget() != nullptr && widget()->isVisible(); }

void Wnd::SetFocus() const
{
    if (widget() != nullptr)
        widget()->setFocus(Qt::OtherFocusReason);
}

DWORD RichEditCtrl::GetEventMask() const
{
    const auto *edit = As<TextEditControl>(widget());
    return edit != nullptr ? edit->eventMask() : 0;
}

void RichEditCtrl::SetEventMask(DWORD mask) const
{
    if (auto *edit = As<TextEditControl>(widget()))
        edit->setEventMask(mask);
}

void RichEditCtrl::LimitText(int chars) const
{
    if (auto *edit = As<EditControl>(widget()))
        edit->limitText(chars);
}

void RichEditCtrl::Copy() const
{
    if (auto *edit = As<TextEditControl>(widget()))
        edit->copy();
}

void RichEditCtrl::Paste() const
{
    if (auto *edit = As<TextEditControl>(widget()))
        edit->paste();
}

void RichEditCtrl::SetSel(int start, int end) const
{
    if (auto *edit = As<TextEditControl>(widget()))
        edit->setSelection(start, end);
}

void SpinButtonCtrl::SetRange32(int lower, int upper) const
{
    if (auto *upDown = As<UpDownControl>(widget()))
        upDown->setRange(lower, upper);
}

int SpinButtonCtrl::GetPos32() const
{
    auto *upDown = As<UpDownControl>(widget());
    return upDown != nullptr ? upDown->position() : 0;
}

void SpinButtonCtrl::SetPos32(int pos) const
{
    if (auto *upDown = As<UpDownControl>(widget()))
        upDown->setPosition(pos);
}

int ComboBoxCtrl::AddString(std::string_view text) const
{
    auto *combo = As<ComboBoxControl>(widget());
    return combo != nullptr ? combo->addString(ToQString(text)) : -1;
}

int ComboBoxCtrl::GetCount() const
{
    const auto *combo = As<ComboBoxControl>(widget());
    return combo != nullptr ? combo->count() : 0;
}

int ComboBoxCtrl::GetCurSel() const
{
    const auto *combo = As<ComboBoxControl>(widget());
    return combo != nullptr ? combo->currentIndex() : -1;
}

CString ComboBoxCtrl::GetLBText(int index) const
{
    const auto *combo = As<ComboBoxControl>(widget());
    if (combo == nullptr || index < 0 || index >= combo->count())
        return {};
    return combo->itemText(index).toStdString();
}

int ComboBoxCtrl::SelectString(std::string_view prefix) const
{
    auto *combo = As<ComboBoxControl>(widget());
    return combo != nullptr ? combo->selectString(ToQString(prefix)) : -1;
}

void ComboBoxCtrl::ShowDropDown(bool show) const
{
    if (auto *combo = As<ComboBoxControl>(widget()))
        combo->showDropDown(show);
}

} // namespace dlg
