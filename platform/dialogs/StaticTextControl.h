// StaticTextControl.h: a static text, centred or left-aligned, top-aligned,
// wrapped by width.
#pragma once

#include <QLabel>

#include "platform/dialogs/Control.h"

namespace dlg {

class StaticTextControl : public QLabel, public Control {
public:
    StaticTextControl(DialogWindow &window, const ControlSpec &row);
    QWidget *Widget() override { return this; }
    CString GetWindowText() const override;
    void SetWindowText(std::string_view text) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Alignment alignment_;
};

} // namespace dlg
