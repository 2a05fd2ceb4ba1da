// DialogWindow.h: the top-level window of a dialog, built from its template:
// the frame, the controls in template order, and the dialog keys (Enter,
// Escape, F1) and the close box.
#pragma once

#include <QWidget>
#include <vector>

#include "platform/dialogs/DialogUnits.h"
#include "platform/dialogs/Types.h"

namespace dlg {

class Control;
class Dialog;

class DialogWindow : public QWidget {
public:
    // `owner` (may be null): the window of the dialog that owns this one;
    // this one then stays on top of it and blocks it while shown modally.
    DialogWindow(Dialog &dialog, QWidget *owner, bool modal);
    ~DialogWindow() override;

    // The dialog object goes away (or drops this window): nothing reaches it.
    void Detach() { dialog_ = nullptr; }
    // True while a notification or key of this window is being handled.
    bool IsDispatching() const { return dispatchDepth_ > 0; }

    const DialogUnits &Units() const { return units_; }
    Control *GetControl(int id) const;

    // From a control: handed to the dialog unless its data exchange runs.
    void ControlNotification(int id, Notification code);
    // The first enabled, visible tab stop in template order takes the focus.
    void FocusFirstTabStop();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void Build();
    void PressDefaultButton();
    void Command(int id);

    Dialog *dialog_;
    DialogUnits units_;
    std::vector<Control *> controls_; // children, owned by Qt, template order
    int dispatchDepth_ = 0;
    bool closing_ = false;
    bool clientEdge_ = false;
};

} // namespace dlg
