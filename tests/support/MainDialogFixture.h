// MainDialogFixture.h: the real main dialog on the simulated bench, built
// in a temporary current folder (which holds a "plx-i2c.txt" when asked),
// with the device journal on, message boxes recorded and the file dialogs
// scripted; and the operator's input on its real widgets.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialog/MasterTestDlg.h"
#include "platform/bench/Bench.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

class MainDialogTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Configures the bench (MASTERTEST_BENCH grammar; "" is one card at
    // bus 0 slot 0a), writes the start-up file (none when null) and builds
    // the dialog, which runs its initialisation.
    void Start(std::string_view bench = "", const char *startFile = "a0 0 12");

    QWidget *Item(int id) const;
    // Replaces the whole text of an edit by typing; a LF presses Return.
    void TypeText(int id, std::string_view text);
    // Types at the caret without clearing first.
    void TypeMore(int id, std::string_view text);
    // Replaces the whole text of a single-line edit with a paste.
    void PasteText(int id, std::string_view text);
    void Click(int id);
    void Key(int id, int key); // a Qt::Key pressed with the focus on `id`
    std::string Text(int id) const;
    bool Enabled(int id) const;

    // Device calls since Start() (or the last ClearJournal): of one
    // function, their names, their trace lines.
    static std::vector<bench::Call> Calls(std::string_view function);
    static std::vector<std::string> Functions();
    static std::vector<std::string> Lines();
    // Calls that handed the library a null handle or a descriptor it never
    // filled (as the journal names them).
    static std::vector<std::string> CallsWithoutCard();

    std::filesystem::path dir_;
    MessageBoxRecorder boxes_;
    FileDialogScript files_;
    std::unique_ptr<CMasterTestDlg> dialog_;

private:
    std::filesystem::path previousDir_;
    bool ownsParentDir_ = false;
};

} // namespace testsupport
