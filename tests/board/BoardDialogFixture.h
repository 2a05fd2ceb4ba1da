// BoardDialogFixture.h: the shared main-dialog fixture with what the board
// tests add: the board list's entries and driving its drop-down list.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/MainDialogFixture.h"

class BoardDialogTest : public testsupport::MainDialogTest {
protected:
    QComboBox *Combo() const;
    std::vector<std::string> ComboEntries() const;
    // Drops the board list down and closes it with Escape, choosing nothing.
    void OpenAndCloseList();
    // Drops the list down, moves to `entry` with the arrow keys and takes it
    // with Enter.
    void ChooseInList(std::string_view entry);
};

// A test name made of the letters and digits of `text` ("sim:0/0a" gives
// "sim_0_0a").
std::string CaseName(std::string_view text);

// "sim:" followed by the cards at the given bus/slot positions.
std::string BenchOf(const std::vector<std::pair<int, int>> &positions);
