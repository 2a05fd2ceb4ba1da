// I2cPreloadTest.cpp: the start-up file "plx-i2c.txt": what it loads, what
// it says about a bad file, the exit code 1 without it, and a start without
// a board, which never opens it.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "devices/Dalvo.h"
#include "dialog/ControlIds.h"
#include "frames/FrameWords.h"
#include "rules/HexText.h"
#include "tests/frames/FrameDialogFixture.h"

namespace {

class I2cPreloadTest : public FrameDialogTest {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        FrameDialogTest::SetUp();
    }

    // Start-up ends in a message box and exit code 1 before the dialog shows.
    void ExpectEndsWithExitCode1(const char *message)
    {
        const auto start = [&] {
            boxes_.OnOpen([&](QWidget *) {
                const bool shown = dialog_->Window() != nullptr && dialog_->Window()->isVisible();
                std::fprintf(stderr, "box [%s] shown=%d\n", boxes_.Messages().back().text.c_str(), shown);
            });
            Start("", nullptr);
        };
        EXPECT_EXIT(start(), testing::ExitedWithCode(1), std::string("box \\[") + message + "\\] shown=0");
    }
};

TEST_F(I2cPreloadTest, LoadsTheListAndConvertsIt)
{
    const struct {
        const char *file;
        const char *i2cText;
        const char *bytes;
        const char *count;
        std::vector<std::uint8_t> values;
        std::uint32_t patch;
    } cases[] = {
        {"a0 0 12", "A0\r\n00\r\n12", "[A0 00 12]", "0x3", {0xA0, 0x00, 0x12}, 0x200},
        {"1FF", "FF", "[FF]", "0x1", {0xFF}, 0},
        {"a0\r\n0\r\n\r\n12\r\n", "A0\r\n00\r\n12", "[A0 00 12]", "0x3", {0xA0, 0x00, 0x12}, 0x200},
        {"\t5 -1\n0x7f", "05\r\nFF\r\n7F", "[05 FF 7F]", "0x3", {0x05, 0xFF, 0x7F}, 0x200},
        {"", "", "[]", "0x0", {}, 0},
    };
    for (const auto &c : cases) {
        TearDown(); // a new start-up, in a new folder, for each file
        SetUp();
        Start("", c.file);
        const std::string label = testing::PrintToString(std::string(c.file));
        EXPECT_EQ(Text(ids::kI2cText), c.i2cText) << label;
        EXPECT_EQ(dialog_->m_i2cText, c.i2cText) << label;
        const std::vector<bench::Call> converts = Calls("I2ctoDalvo");
        ASSERT_EQ(converts.size(), 1u) << label;
        EXPECT_EQ(converts[0].args.at(0), c.bytes) << label;
        EXPECT_EQ(converts[0].args.at(2), c.count) << label;
        EXPECT_EQ(g_frameWords[1], LibraryWord1(&I2ctoDalvo, c.values) | c.patch) << label;
        const int words = static_cast<int>(converts[0].result);
        EXPECT_EQ(dialog_->m_wordsPerBuffer, words) << label;
        EXPECT_EQ(Text(ids::kWordsPerBuffer), std::to_string(words)) << label;
        EXPECT_EQ(Text(ids::kFrameEdit), FormatWordList(g_frameWords, words)) << label;
        EXPECT_TRUE(boxes_.Messages().empty()) << label;
    }
}

TEST_F(I2cPreloadTest, ABadTokenStopsTheReadingAndSaysWhere)
{
    Start("", "a0\n00 zz 12\n");
    EXPECT_EQ(Text(ids::kI2cText), "A0\r\n00");
    EXPECT_EQ(Calls("I2ctoDalvo").at(0).args.at(0), "[A0 00]");
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"plx-i2c.txt: line 2, column 4: \"zz\" is not a hexadecimal "
                                                       "number. Reading stopped there; numbers kept: 2."});
}

TEST_F(I2cPreloadTest, MoreThan50NumbersKeepTheFirst50AndSaySo)
{
    std::string file;
    for (int i = 0; i < 60; ++i)
        file += std::to_string(i) + " ";
    Start("", file.c_str());
    EXPECT_EQ(Calls("I2ctoDalvo").at(0).args.at(2), "0x32");
    EXPECT_EQ(Text(ids::kI2cText).substr(0, 8), "00\r\n01\r\n");
    EXPECT_EQ(Text(ids::kI2cText).size(), 50u * 4 - 2);
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"plx-i2c.txt: 60 numbers, 50 fit; the last 10 were not used."});
}

TEST_F(I2cPreloadTest, WithoutTheFileTheProgramEndsWithExitCode1)
{
    ExpectEndsWithExitCode1("DuvaVovaviVudov : pas de plx-i2c.txt");
}

TEST_F(I2cPreloadTest, AnUnreadableFileEndsTheProgramToo)
{
    std::filesystem::create_directory(dir_ / "plx-i2c.txt");
    ExpectEndsWithExitCode1("DuvaVovaviVudov : pas de plx-i2c.txt");
}

// The box keeps its text; the standard error says which folder was looked
// in, so a start from a menu or a script that went wrong can be told apart.
TEST_F(I2cPreloadTest, TheStandardErrorNamesTheFolderItLookedIn)
{
    // A death test starts the test again in a process of its own, whose
    // folder is a new one in the same parent.
    const std::string folder = std::string(std::getenv("MASTERTEST_TEST_DIR")) + "/mastertest-dialog-[A-Za-z0-9]+";
    const auto start = [&] { Start("", nullptr); };
    EXPECT_EXIT(start(), testing::ExitedWithCode(1), "no plx-i2c.txt in " + folder + "\n");

    std::filesystem::create_directory(dir_ / "plx-i2c.txt");
    EXPECT_EXIT(start(), testing::ExitedWithCode(1),
                "plx-i2c.txt in " + folder + " cannot be read: Is a directory\n");
}

TEST_F(I2cPreloadTest, AStartWithoutABoardNeverOpensTheFile)
{
    std::ofstream(dir_ / "plx-i2c.txt") << "a0 0 12";
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (dir_ / "plx-i2c.txt").c_str(), IN_OPEN), 0);
    char events[4096];

    Start("sim:", nullptr);
    EXPECT_EQ(read(watch, events, sizeof events), -1);
    EXPECT_EQ(errno, EAGAIN) << "plx-i2c.txt was opened";
    EXPECT_TRUE(Calls("I2ctoDalvo").empty());
    EXPECT_EQ(Text(ids::kI2cText), "");
    EXPECT_TRUE(boxes_.Messages().empty());

    // The same watch sees the open of a start with a board.
    dialog_->DestroyWindow();
    Start("", nullptr);
    EXPECT_GT(read(watch, events, sizeof events), 0);
    close(watch);
}

} // namespace
