// StaticTextControl.h: a static text, centred or left-aligned, top-aligned,
// wrapped by width.
#pragma once

#include <QLabel>

#include "Control.h"

namespace dlg {

class StaticTextControl : public QLabel, public Control {
public:
    StaticTextControl(DialogWindow &window, const ControlSpec &row);
    QWidget *widget() override { return this; }
    CString windowText() const override;
    void setWindowText(std::string_view text) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Alignment alignment_;
};

} // namespace dlg
