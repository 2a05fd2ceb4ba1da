// FrameDialogFixture.h: the real main dialog on the simulated bench, built
// in a temporary current folder that holds a "plx-i2c.txt", with the device
// journal on, message boxes recorded and the file dialogs scripted.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/MasterTestDlg.h"
#include "platform/bench/Bench.h"
#include "tests/support/TestSupport.h"

class FrameDialogTest : public testing::Test {
protected:
    // The bench (MASTERTEST_BENCH grammar) and the start-up file's content
    // for the dialog that Start() builds; no file when `startFile` is null.
    void SetUp() override;
    void TearDown() override;
    void Start(std::string_view bench = "", const char *startFile = "a0 0 12");

    // The operator's input on the real widgets.
    void TypeLines(int id, std::initializer_list<std::string_view> lines);
    // Replaces the whole text by typing it; a LF in `text` presses Return.
    void TypeText(int id, std::string_view text);
    void Click(int id);
    std::string Text(int id) const;

    // Device calls since Start(), or of one function.
    static std::vector<bench::Call> Calls();
    static std::vector<bench::Call> Calls(std::string_view function);
    static std::vector<std::string> Functions();

    // Frame word 1 as the library alone leaves it for `bytes` (no patch).
    static std::uint32_t LibraryWord1(std::int32_t (*convert)(const std::uint8_t *, std::uint32_t *, std::int32_t),
                                      std::vector<std::uint8_t> bytes);

    std::filesystem::path dir_; // the current folder while the test runs
    std::filesystem::path previousDir_;
    bool ownsParentDir_ = false;
    testsupport::MessageBoxRecorder boxes_;
    testsupport::FileDialogScript files_;
    std::unique_ptr<CMasterTestDlg> dialog_;
};
