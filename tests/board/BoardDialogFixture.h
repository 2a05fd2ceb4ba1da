// BoardDialogFixture.h: the real main dialog started on a simulated bench
// given per test, in a temporary current folder that holds a small
// "plx-i2c.txt", with the device journal on and message boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/MasterTestDlg.h"
#include "platform/bench/Bench.h"
#include "tests/support/TestSupport.h"

class BoardDialogTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Configures the bench (MASTERTEST_BENCH grammar), turns the journal on
    // and creates the dialog, which runs its start-up.
    void Start(std::string_view bench);

    QComboBox *Combo() const;
    std::vector<std::string> ComboEntries() const;
    // Drops the board list down and closes it with Escape, choosing nothing.
    void OpenAndCloseList();
    // Drops the list down, moves to `entry` with the arrow keys and takes it
    // with Enter.
    void ChooseInList(std::string_view entry);
    std::string Text(int id) const;

    // Device calls since Start() (or the last ClearJournal), or of one function.
    static std::vector<bench::Call> Calls(std::string_view function);
    static std::vector<std::string> Lines();
    // Calls that handed the library a null handle or a descriptor it never
    // filled (as the journal names them).
    static std::vector<std::string> CallsWithoutCard();

    std::filesystem::path dir_;
    std::filesystem::path previousDir_;
    testsupport::MessageBoxRecorder boxes_;
    std::unique_ptr<CMasterTestDlg> dialog_;
};

// A test name made of the letters and digits of `text` ("sim:0/0a" gives
// "sim_0_0a").
std::string CaseName(std::string_view text);

// "sim:" followed by the cards at the given bus/slot positions.
std::string BenchOf(const std::vector<std::pair<int, int>> &positions);
