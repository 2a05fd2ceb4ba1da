// UpDownControl.h: an up-down control stepping the decimal text of its
// buddy within a range. It raises no notification of its own; the buddy's
// text write raises the buddy's EN_CHANGE as any write does.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "Control.h"

namespace dlg {

class UpDownControl : public QWidget, public Control {
public:
    UpDownControl(DialogWindow &window, const ControlSpec &row);
    QWidget *widget() override { return this; }
    CString windowText() const override { return {}; }
    void setWindowText(std::string_view) override {}

    // Takes `buddy` as its buddy; with AlignLeft it moves onto the buddy's
    // left edge, as high as the buddy, and the buddy gives up that width.
    void attachBuddy(Control *buddy);
    Control *buddy() const;

    // Up moves towards `upper`, Down towards `lower` (either may be the larger).
    void setRange(int lower, int upper);
    int lower() const { return lower_; }
    int upper() const { return upper_; }
    // The position, taken from the buddy's text first when that parses.
    int position();
    // Clamps to the range, and writes the buddy's text.
    void setPosition(int position);
    // One step up (+1) or down (-1).
    void step(int direction);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readBuddy();
    int clamp(long long value) const;

    QPointer<QWidget> buddyWidget_;
    Control *buddy_ = nullptr;
    int lower_ = 0;
    int upper_ = 100;
    int position_ = 0;
    int pressedDirection_ = 0; // +1 up half held, -1 down half held
    QTimer repeat_;
};

} // namespace dlg
