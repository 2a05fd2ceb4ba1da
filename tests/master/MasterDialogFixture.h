// MasterDialogFixture.h: the shared main-dialog fixture with what the master
// tests add: ms/loop set to 1 for short runs, keys, the close box, runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "tests/support/MainDialogFixture.h"

class MasterDialogTest : public testsupport::MainDialogTest {
protected:
    // Builds and shows the dialog on `bench` (MASTERTEST_BENCH grammar),
    // then types 1 into ms/loop and clears the journal.
    void Start(std::string_view bench = "");

    // A real key press and release on the widget that has the focus in the
    // dialog (the dialog itself when none has).
    void PressKey(Qt::Key key);
    // The close box: a close event posted to the window, as the window
    // system sends it.
    void PressCloseBox();
    // Writes a control's text as the program does; an edit raises EN_CHANGE.
    void SetText(int id, std::string_view text);
    // Types `count` into the loop counter and clicks "Dalvo FIFO write";
    // returns when the run has returned. A click is delivered at once
    // outside a run and held during one (its press goes in one loop's pump,
    // its release in the next).
    void Run(std::string_view count);

    static std::size_t Writes();

    // Runs `action` once, in the first pump of loop `loop` or later: the
    // pump lets timer events through, so a zero timer fires there.
    static void AtPumpOfLoop(std::uint32_t loop, std::function<void()> action);
};
