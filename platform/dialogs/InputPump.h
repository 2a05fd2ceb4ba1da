// InputPump.h: the one-message pump of a loop that runs inside a handler.
//
// While an InputHold lives, the user's input to the given dialog (mouse
// presses, releases, double-clicks, wheel turns, key presses and releases,
// to the dialog or a popup of it such as a combo list) is held in a queue
// instead of being delivered; paint, timer and window-system events and
// mouse moves pass. Nested modal windows (a prompt, a file dialog) are not
// held. PumpOneInputEvent() lets the pending non-input events through and
// then delivers at most one held input event, so a click needs two calls
// (its press, then its release), and so does a key (the shortcut override
// that Qt sends ahead of a key press travels with the press).
#pragma once

#include <cstddef>

namespace dlg {

class Dialog;

class InputHold {
public:
    explicit InputHold(Dialog &dialog);
    ~InputHold(); // delivers nothing more; events still held are dropped
    InputHold(const InputHold &) = delete;
    InputHold &operator=(const InputHold &) = delete;
};

// Returns true when an input event was delivered. Without an InputHold it
// processes pending events and delivers nothing of its own.
bool PumpOneInputEvent();
// Number of input events held now (tests).
std::size_t HeldInputEvents();

} // namespace dlg
