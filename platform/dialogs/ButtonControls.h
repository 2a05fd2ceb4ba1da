// ButtonControls.h: push buttons (captions painted wrapped by width when
// multi-line), auto check boxes and group boxes. A click anywhere in a
// button's template rectangle reaches it, whatever part the style paints.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "platform/dialogs/Control.h"

namespace dlg {

// BN_CLICKED on a click, on Space, on Enter while it has the focus, and on
// the Press action of the accessibility bus. A button named by its label
// (the template's accessible name) carries its caption as its accessible
// description, so a screen reader reads what it shows (button 1106 the
// loop number).
class PushButtonControl : public QPushButton, public Control {
public:
    PushButtonControl(DialogWindow &window, const ControlSpec &row);
    QWidget *Widget() override { return this; }
    CString GetWindowText() const override;
    void SetWindowText(std::string_view text) override;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// Toggles on a click, on Space and on the Toggle action of the
// accessibility bus. Every change of its state raises BN_CLICKED once,
// whoever makes it (the program's outside a data exchange included). The
// check state is 0 (clear), 1 (set) or 2 (indeterminate, set only by the
// program).
class CheckBoxControl : public QCheckBox, public Control {
public:
    CheckBoxControl(DialogWindow &window, const ControlSpec &row);
    QWidget *Widget() override { return this; }
    CString GetWindowText() const override;
    void SetWindowText(std::string_view text) override;
    int GetCheck() const;
    void SetCheck(int state);

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

// A frame with a caption; a sibling of the controls it frames, drawn under
// the controls that follow it in the template.
class GroupBoxControl : public QGroupBox, public Control {
public:
    GroupBoxControl(DialogWindow &window, const ControlSpec &row);
    QWidget *Widget() override { return this; }
    CString GetWindowText() const override;
    void SetWindowText(std::string_view text) override;
};

} // namespace dlg
