// ComboBoxControl.h: a drop-down list (its text is always one of its
// entries), sorted case-blind when the template says so.
//
// CBN_CLOSEUP is raised whenever the open list closes: a choice, Escape, a
// click outside, or the program closing it. A choice is applied first, so
// the notification sees the new selection. Arrow keys and the wheel on the
// closed list change the selection and raise nothing.
#pragma once

#include <QComboBox>

#include "platform/dialogs/Control.h"

namespace dlg {

class ComboBoxControl : public QComboBox, public Control {
public:
    ComboBoxControl(DialogWindow &window, const ControlSpec &row);
    QWidget *Widget() override { return this; }
    // The selected entry's text; empty when none is selected.
    CString GetWindowText() const override;
    // A drop-down list shows only its entries: the text is not shown.
    void SetWindowText(std::string_view) override {}

    int AddString(const QString &text);
    // First entry, from the top, that begins with `prefix` (case-blind);
    // selects it. -1 and no change when none does.
    int SelectString(const QString &prefix);
    void ShowDropDown(bool show);

    // Qt shows no list for an empty combo box; the platform drops down an
    // empty one, so opening it counts as opening and closing it at once.
    void showPopup() override;
    void hidePopup() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RaiseCloseUp();

    bool closeUpPending_ = false;
    bool choosing_ = false; // an event that chooses an entry is being handled
};

} // namespace dlg
