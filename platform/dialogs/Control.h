// Control.h: what every control widget of a dialog shares: its ID, the
// window it reports to, and its text in the form the console sees it.
#pragma once

#include <string_view>

#include "platform/dialogs/Template.h"
#include "platform/dialogs/Types.h"

class QWidget;

namespace dlg {

class DialogWindow;

class Control {
public:
    Control(DialogWindow &window, const ControlSpec &row);
    virtual ~Control() = default;
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;

    int Id() const { return id_; }
    std::uint32_t Styles() const { return styles_; }
    bool HasStyle(std::uint32_t style) const { return (styles_ & style) != 0; }

    virtual QWidget *Widget() = 0;
    // Caption or text; edits give multi-line text with CR LF line ends.
    virtual CString GetWindowText() const = 0;
    // Does nothing when the text equals the current one.
    virtual void SetWindowText(std::string_view text) = 0;
    // A failing field selects its whole text (edits only).
    virtual void SelectAllText() {}

protected:
    // Hands a notification to the dialog (which discards it while its data
    // exchange runs).
    void Notify(Notification code) const;

private:
    DialogWindow &window_;
    int id_;
    std::uint32_t styles_;
};

// The control behind a widget of a dialog, or nullptr.
Control *ControlOf(QWidget *widget);

} // namespace dlg
