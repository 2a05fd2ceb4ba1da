// UpDownControl.h: an up-down control stepping the decimal text of its
// buddy within a range. It raises no notification of its own; the buddy's
// text write raises the buddy's EN_CHANGE as any write does.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/dialogs/Control.h"

namespace dlg {

class UpDownControl : public QWidget, public Control {
public:
    UpDownControl(DialogWindow &window, const ControlSpec &row);
    QWidget *Widget() override { return this; }
    CString GetWindowText() const override { return {}; }
    void SetWindowText(std::string_view) override {}

    // Takes `buddy` as its buddy; with AlignLeft it moves onto the buddy's
    // left edge, as high as the buddy, and the buddy gives up that width.
    void AttachBuddy(Control *buddy);
    Control *GetBuddy() const;

    // Up moves towards `upper`, Down towards `lower` (either may be the larger).
    void SetRange(int lower, int upper);
    int Lower() const { return lower_; }
    int Upper() const { return upper_; }
    // The position, taken from the buddy's text first when that parses.
    int GetPos();
    // Clamps to the range, and writes the buddy's text.
    void SetPos(int position);
    // One step up (+1) or down (-1).
    void Step(int direction);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ReadBuddy();
    int Clamp(long long value) const;

    QPointer<QWidget> buddyWidget_;
    Control *buddy_ = nullptr;
    int lower_ = 0;
    int upper_ = 100;
    int position_ = 0;
    int pressedDirection_ = 0; // +1 up half held, -1 down half held
    QTimer repeat_;
};

} // namespace dlg
