// Wnd.cpp: the operations on control handles.
#include "platform/dialogs/Wnd.h"

#include "platform/dialogs/ComboBoxControl.h"
#include "platform/dialogs/Control.h"
#include "platform/dialogs/EditControls.h"
#include "platform/dialogs/LineEnds.h"
#include "platform/dialogs/UpDownControl.h"

namespace dlg {

namespace {

// Gives null when the widget's control is of another kind, so an operation sent to the wrong kind
// of control does nothing or returns its fallback value. Callers pass Widget() unchecked, null
// included.
template <class C>
C *As(QWidget *widget)
{
    return dynamic_cast<C *>(ControlOf(widget));
}

} // namespace

// A widget with a Control behind it takes the text its own way; another widget, such as a window,
// has its title set, and only when the text differs.
void Wnd::SetWindowText(std::string_view text) const
{
    if (Control *control = ControlOf(Widget()))
        control->SetWindowText(text);
    else if (Widget() != nullptr && ToQString(text) != Widget()->windowTitle())
        Widget()->setWindowTitle(ToQString(text));
}

CString Wnd::GetWindowText() const
{
    if (Control *control = ControlOf(Widget()))
        return control->GetWindowText();
    // Mirrors SetWindowText: the title stands in for the text of a widget without a Control, and
    // an empty handle reads as "".
    return Widget() != nullptr ? Widget()->windowTitle().toStdString() : CString();
}

void Wnd::EnableWindow(bool enable) const
{
    if (Widget() != nullptr)
        Widget()->setEnabled(enable);
}

// Qt counts the ancestors in both answers: a control reads as disabled inside a disabled parent,
// and as not visible until its window is shown.
bool Wnd::IsWindowEnabled() const { return Widget() != nullptr && Widget()->isEnabled(); }
bool Wnd::IsWindowVisible() const { return Widget() != nullptr && Widget()->isVisible(); }

void Wnd::SetFocus() const
{
    if (Widget() != nullptr)
        Widget()->setFocus(Qt::OtherFocusReason);
}

// A mask of 0 can also mean that the handle is bound to no text edit.
DWORD RichEditCtrl::GetEventMask() const
{
    const auto *edit = As<TextEditControl>(Widget());
    return edit != nullptr ? edit->GetEventMask() : 0;
}

void RichEditCtrl::SetEventMask(DWORD mask) const
{
    if (auto *edit = As<TextEditControl>(Widget()))
        edit->SetEventMask(mask);
}

void RichEditCtrl::LimitText(int chars) const
{
    // This cast asks for EditControl, where the other operations of this class ask for
    // TextEditControl.
    if (auto *edit = As<EditControl>(Widget()))
        edit->LimitText(chars);
}

void RichEditCtrl::Copy() const
{
    if (auto *edit = As<TextEditControl>(Widget()))
        edit->copy();
}

void RichEditCtrl::Paste() const
{
    if (auto *edit = As<TextEditControl>(Widget()))
        edit->paste();
}

void RichEditCtrl::SetSel(int start, int end) const
{
    if (auto *edit = As<TextEditControl>(Widget()))
        edit->SetSel(start, end);
}

// Set the range before the position: SetPos32 clamps to the range in force, which is 0 to 100
// until this is called.
void SpinButtonCtrl::SetRange32(int lower, int upper) const
{
    if (auto *upDown = As<UpDownControl>(Widget()))
        upDown->SetRange(lower, upper);
}

// Not a plain read: GetPos first takes over what the buddy's text says, which is why the pointer
// is not const. The 0 for a missing control looks the same as position 0.
int SpinButtonCtrl::GetPos32() const
{
    auto *upDown = As<UpDownControl>(Widget());
    return upDown != nullptr ? upDown->GetPos() : 0;
}

// The value is clamped to the range, and the buddy is written only if the template row has
// SetBuddyInt.
void SpinButtonCtrl::SetPos32(int pos) const
{
    if (auto *upDown = As<UpDownControl>(Widget()))
        upDown->SetPos(pos);
}

int ComboBoxCtrl::AddString(std::string_view text) const
{
    auto *combo = As<ComboBoxControl>(Widget());
    return combo != nullptr ? combo->AddString(ToQString(text)) : -1;
}

int ComboBoxCtrl::GetCount() const
{
    const auto *combo = As<ComboBoxControl>(Widget());
    return combo != nullptr ? combo->count() : 0;
}

// Qt's currentIndex is itself -1 without a selection, so no entry chosen and no combo box read
// alike.
int ComboBoxCtrl::GetCurSel() const
{
    const auto *combo = As<ComboBoxControl>(Widget());
    return combo != nullptr ? combo->currentIndex() : -1;
}

CString ComboBoxCtrl::GetLBText(int index) const
{
    const auto *combo = As<ComboBoxControl>(Widget());
    // The range test lets a caller pass the result of GetCurSel directly: -1 gives an empty text.
    if (combo == nullptr || index < 0 || index >= combo->count())
        return {};
    return combo->itemText(index).toStdString();
}

int ComboBoxCtrl::SelectString(std::string_view prefix) const
{
    auto *combo = As<ComboBoxControl>(Widget());
    return combo != nullptr ? combo->SelectString(ToQString(prefix)) : -1;
}

void ComboBoxCtrl::ShowDropDown(bool show) const
{
    if (auto *combo = As<ComboBoxControl>(Widget()))
        combo->ShowDropDown(show);
}

} // namespace dlg
