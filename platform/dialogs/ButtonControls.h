// ButtonControls.h: push buttons (captions painted wrapped by width when
// multi-line), auto check boxes and group boxes.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "Control.h"

namespace dlg {

// BN_CLICKED on a click, on Space, and on Enter while it has the focus.
class PushButtonControl : public QPushButton, public Control {
public:
    PushButtonControl(DialogWindow &window, const ControlSpec &row);
    QWidget *widget() override { return this; }
    CString windowText() const override;
    void setWindowText(std::string_view text) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// Toggles on a click and raises BN_CLICKED. The check state is 0 (clear),
// 1 (set) or 2 (indeterminate, set only by the program).
class CheckBoxControl : public QCheckBox, public Control {
public:
    CheckBoxControl(DialogWindow &window, const ControlSpec &row);
    QWidget *widget() override { return this; }
    CString windowText() const override;
    void setWindowText(std::string_view text) override;
    int check() const;
    void setCheck(int state);
};

// A frame with a caption; a sibling of the controls it frames, drawn under
// the controls that follow it in the template.
class GroupBoxControl : public QGroupBox, public Control {
public:
    GroupBoxControl(DialogWindow &window, const ControlSpec &row);
    QWidget *widget() override { return this; }
    CString windowText() const override;
    void setWindowText(std::string_view text) override;
};

} // namespace dlg
