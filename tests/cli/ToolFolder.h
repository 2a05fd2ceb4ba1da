// ToolFolder.h: the fixture of the tests that run the tool on files: a
// fresh folder under /tmp per case, removed after it, and files written
// into it from a line of text.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

class ToolFolder : public testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/mastertest-cli-test-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const std::string &name) const { return (dir_ / name).string(); }
    // Writes `text` into the file `name` of the folder; returns its path.
    std::string File(const std::string &name, const std::string &text) const
    {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return Path(name);
    }

    std::filesystem::path dir_;
};

} // namespace testsupport
