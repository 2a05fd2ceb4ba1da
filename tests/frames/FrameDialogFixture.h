// FrameDialogFixture.h: the shared main-dialog fixture with what the frames
// tests add: typing byte lists, the whole journal, the library's own word 1.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "tests/support/MainDialogFixture.h"

class FrameDialogTest : public testsupport::MainDialogTest {
protected:
    // Types the lines, joined by Return, in place of the edit's text.
    void TypeLines(int id, std::initializer_list<std::string_view> lines);

    // Every device call since Start().
    static std::vector<bench::Call> Calls();
    using MainDialogTest::Calls;

    // Frame word 1 as the library alone leaves it for `bytes` (no patch).
    static std::uint32_t LibraryWord1(std::int32_t (*convert)(const std::uint8_t *, std::uint32_t *, std::int32_t),
                                      std::vector<std::uint8_t> bytes);
};
