// MasterDialogFixture.h: the real main dialog on the simulated bench, built
// in a temporary current folder that holds a "plx-i2c.txt", with the device
// journal on, message boxes recorded and ms/loop set to 1 for short runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/MasterTestDlg.h"
#include "platform/bench/Bench.h"
#include "tests/support/TestSupport.h"

class MasterDialogTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds and shows the dialog on `bench` (MASTERTEST_BENCH grammar),
    // then clears the journal and types 1 into ms/loop.
    void Start(std::string_view bench = "");

    // A real mouse click: delivered at once outside a run, held during one
    // (its press goes in one loop's pump, its release in the next).
    void Click(int id);
    // A real key press and release on the widget that has the focus in the
    // dialog (the dialog itself when none has).
    void PressKey(Qt::Key key);
    // The close box: a close event posted to the window, as the window
    // system sends it.
    void PressCloseBox();
    // Writes a control's text as the program does; an edit raises EN_CHANGE.
    void SetText(int id, std::string_view text);
    // Replaces an edit's text by typing over its selected content.
    void TypeText(int id, std::string_view text);
    std::string Text(int id) const;
    bool Enabled(int id) const;
    // Types `count` into the loop counter and clicks "Dalvo FIFO write";
    // returns when the run has returned.
    void Run(std::string_view count);

    // Device calls since Start(): all, or those of one function.
    static std::vector<std::string> Functions();
    static std::vector<bench::Call> Calls(std::string_view function);
    static std::size_t Writes();

    // Runs `action` once, in the first pump of loop `loop` or later: the
    // pump lets timer events through, so a zero timer fires there.
    static void AtPumpOfLoop(std::uint32_t loop, std::function<void()> action);

    std::filesystem::path dir_;
    std::filesystem::path previousDir_;
    testsupport::MessageBoxRecorder boxes_;
    std::unique_ptr<CMasterTestDlg> dialog_;
};
