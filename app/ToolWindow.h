// ToolWindow.h: what the windows beside the main dialog share (the help
// window, the Bus log): owned by the running main dialog, so they close with
// it; a top-level window of their own; Escape closes them, wherever their
// focus is (their text fields pass the key on).
#pragma once

#include <QWidget>

// The running main dialog's window, or the active window when there is none.
QWidget *MainDialogWindow();

class ToolWindow : public QWidget {
public:
    explicit ToolWindow(QWidget *owner) : QWidget(owner, Qt::Window) {}

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
