// FrameFilesTest.cpp: "Open dalvo file" and "Save dalvo file" on the real
// dialog through the scripted file dialogs: the file format, the round trip,
// Cancel, and files that fail, after which the program goes on with its
// frame and the old file as they were.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dialog/ControlIds.h"
#include "frames/FrameFiles.h"
#include "frames/FrameWords.h"
#include "rules/HexText.h"
#include "tests/frames/FrameDialogFixture.h"
#include "tests/support/RefuseFallocate.h"

namespace {

namespace fs = std::filesystem;

// Saves and opens frame files through the dialog's buttons, with the path or a Cancel queued in
// files_ before each click. The results are read from four places: the global frame words and
// path, the dialog's members and controls, the message boxes, and the files on disk. Tests that
// limit file size or change user do so in a child process, which prints its findings to stderr for
// the parent to match. This constant is the three-word frame as saved: 3 words of 8 digits and a
// line end, 27 bytes.
constexpr char kSaved[] = "00000001\n0000ABCD\nFFFFFFFF\n";

std::string ReadAll(const fs::path &path)
{
    // A file that can't be opened reads as an empty text, so a save that wrote nothing shows up as
    // a mismatch.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class FrameFilesTest : public FrameDialogTest {
protected:
    void SetUp() override
    {
        // In this style the child starts the test program anew and runs the test from its
        // beginning up to the death statement, instead of forking a process that may already have
        // threads. SetUp therefore runs in the child as well, and the lambdas below call Start()
        // themselves.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        FrameDialogTest::SetUp();
    }

    // The frame 1, ABCD, FFFFFFFF typed into the frame editor.
    void TypeThreeWordFrame()
    {
        TypeText(ids::kFrameEdit, "1\nabcd\nffffffff");
        // The word count follows the typing at once; Frame() and the save rely on it.
        ASSERT_EQ(dialog_->m_wordsPerBuffer, 3);
    }

    std::vector<std::uint32_t> Frame() const
    {
        // Copies as many words as the dialog counts, so a test sees the part of the global buffer
        // that is in use. The count must not be above the buffer's size here.
        return {g_frameWords, g_frameWords + dialog_->m_wordsPerBuffer};
    }

    std::string Open(const std::string &content)
    {
        const fs::path file = dir_ / "in.txt";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the click reads it.
        std::ofstream(file, std::ios::binary) << content;
        files_.Answer(file.string());
        Click(ids::kOpenFrameFile);
        return file.string();
    }
};

TEST_F(FrameFilesTest, SaveWritesOneWordALineThroughTheSaveDialog)
{
    Start();
    TypeThreeWordFrame();
    files_.Answer((dir_ / "frame.txt").string());
    Click(ids::kSaveFrameFile);

    // The words were typed as 1, abcd and ffffffff; the file has them padded to eight digits and
    // in upper case.
    EXPECT_EQ(ReadAll(dir_ / "frame.txt"), kSaved);
    EXPECT_EQ(g_filePath, (dir_ / "frame.txt").string());
    ASSERT_EQ(files_.Requests().size(), 1u);
    EXPECT_EQ(files_.Requests()[0].kind, testsupport::FileDialogKind::Save);
    const std::vector<dlg::FileFilter> &filters = files_.Requests()[0].filters;
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].label, "Fichiers Texte : *.txt");
    EXPECT_EQ(filters[0].pattern, "*.txt");
    EXPECT_EQ(filters[1].label, "Tous : *.*");
    EXPECT_EQ(filters[1].pattern, "*.*");
    EXPECT_TRUE(boxes_.Messages().empty());
}

TEST_F(FrameFilesTest, OpenLoadsTheFileAndShowsEveryWordWithALineEnd)
{
    Start();
    // The cases cover the saved form, CR LF line ends, words parted by spaces with an optional 0x,
    // and an empty file, which is a valid frame of no words and not an error.
    const struct {
        std::string content;
        std::vector<std::uint32_t> words;
        const char *text;
    } cases[] = {
        {kSaved, {0x1, 0xABCD, 0xFFFFFFFF}, "00000001\r\n0000ABCD\r\nFFFFFFFF\r\n"},
        {"00000001\r\n0000ABCD\r\n", {0x1, 0xABCD}, "00000001\r\n0000ABCD\r\n"},
        {"1 2 0x3 ff", {0x1, 0x2, 0x3, 0xFF}, "00000001\r\n00000002\r\n00000003\r\n000000FF\r\n"},
        {"", {}, ""},
    };
    for (const auto &c : cases) {
        // Marks a word far behind the longest case, which has 4 words. It must read 0 afterwards,
        // so opening a file also clears what an earlier, longer frame left in the buffer.
        g_frameWords[100] = 0xDEADBEEF;
        const std::string path = Open(c.content);
        const std::string label = testing::PrintToString(c.content);
        EXPECT_EQ(g_filePath, path);
        EXPECT_EQ(Frame(), c.words) << label;
        EXPECT_EQ(g_frameWords[100], 0u) << label;
        EXPECT_EQ(Text(ids::kWordsPerBuffer), std::to_string(c.words.size())) << label;
        EXPECT_EQ(Text(ids::kFrameEdit), c.text) << label;
    }
    EXPECT_EQ(files_.Requests().back().kind, testsupport::FileDialogKind::Open);
    EXPECT_EQ(files_.Requests().back().filters.size(), 2u);
    EXPECT_TRUE(boxes_.Messages().empty());
}

TEST_F(FrameFilesTest, SaveAndOpenGiveBackTheSameFrame)
{
    Start();
    TypeLines(ids::kJtagText, {"01", "02", "03", "04", "05"});
    Click(ids::kTdiToFrame);
    const std::vector<std::uint32_t> frame = Frame();
    // Makes sure the conversion gave a real frame, since a round trip of an empty one would prove
    // nothing.
    ASSERT_GT(frame.size(), 3u);
    files_.Answer((dir_ / "jtag.txt").string());
    Click(ids::kSaveFrameFile);

    // Replaces the frame with a single word, so the comparison below can't pass on what was still
    // in memory.
    TypeText(ids::kFrameEdit, "5");
    files_.Answer((dir_ / "jtag.txt").string());
    Click(ids::kOpenFrameFile);
    EXPECT_EQ(Frame(), frame);
    EXPECT_EQ(dialog_->m_frameText, FormatWordLines(frame.data(), static_cast<int>(frame.size())));
}

TEST_F(FrameFilesTest, AFullFrameIsSavedAndShownWhole)
{
    Start();
    std::string content;
    // The numbers are written in decimal but read as hexadecimal, so word 255 is 0x255 and not
    // 0xFF.
    for (int i = 0; i < 300; ++i)
        content += std::to_string(i) + "\n";
    const std::string path = Open(content);
    EXPECT_EQ(dialog_->m_wordsPerBuffer, kFrameWordCount);
    EXPECT_EQ(g_frameWords[255], 0x255u);
    // 256 words of 8 digits with CR and LF make 256 * 10 = 2560 characters; an edit that cut its
    // text would show fewer.
    EXPECT_EQ(Text(ids::kFrameEdit).size(), 2560u);
    EXPECT_EQ(boxes_.Texts(),
              std::vector<std::string>{"Open dalvo file: " + path + ": 300 frame words, 256 fit; the last 44 were not used."});
    EXPECT_TRUE(dialog_->UpdateData(dlg::TRUE)) << "the frame editor holds the whole frame";

    files_.Answer((dir_ / "full.txt").string());
    Click(ids::kSaveFrameFile);
    const std::string saved = ReadAll(dir_ / "full.txt");
    // In the file a word takes 9 bytes, 8 digits and one line end, so 2304 in all; the last line
    // must be word 255, which shows that the end was not lost.
    EXPECT_EQ(saved.size(), 256u * 9);
    EXPECT_EQ(saved.substr(saved.size() - 9), "00000255\n");
}

TEST_F(FrameFilesTest, ABadTokenStopsTheReadingAndSaysWhere)
{
    Start();
    const std::string path = Open("1 2\n3 zz 5\n");
    // The words before the bad token are kept and the 5 after it is not taken. Line and column
    // count from 1: zz is the third character of the second line.
    EXPECT_EQ(Frame(), (std::vector<std::uint32_t>{0x1, 0x2, 0x3}));
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Open dalvo file: " + path +
                                                       ": line 2, column 3: \"zz\" is not a hexadecimal number. "
                                                       "Reading stopped there; words loaded: 3."});
}

TEST_F(FrameFilesTest, CancelReadsAndWritesNothing)
{
    Start();
    TypeThreeWordFrame();
    // Open's Cancel still shows the members: a loop count typed but not yet
    // taken in goes back to the member's value.
    TypeText(ids::kLoopCount, "5");
    files_.AnswerCancel();
    Click(ids::kOpenFrameFile);
    EXPECT_EQ(Text(ids::kLoopCount), "1");
    EXPECT_EQ(Frame(), (std::vector<std::uint32_t>{0x1, 0xABCD, 0xFFFFFFFF}));
    // The path was empty from the start, so a Cancel must not store one.
    EXPECT_TRUE(g_filePath.empty());

    files_.AnswerCancel();
    Click(ids::kSaveFrameFile);
    EXPECT_TRUE(g_filePath.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "plx-i2c.txt alone";
}

TEST_F(FrameFilesTest, AFileThatCannotBeOpenedLeavesTheFrameAndTheProgramRunning)
{
    Start();
    TypeThreeWordFrame();
    const std::string missing = (dir_ / "missing.txt").string();
    files_.Answer(missing);
    Click(ids::kOpenFrameFile);
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Open dalvo file: " + missing +
                                                       ": cannot open: No such file or directory. The frame was "
                                                       "not changed."});
    EXPECT_EQ(Frame(), (std::vector<std::uint32_t>{0x1, 0xABCD, 0xFFFFFFFF}));
    // The editor still has the text as it was typed, not the eight-digit form a successful open
    // would show, so the failed open did not redraw it from the frame.
    EXPECT_EQ(Text(ids::kFrameEdit), "1\r\nabcd\r\nffffffff");
    EXPECT_FALSE(dialog_->HasEnded());

    // The program goes on: the next operation works.
    files_.Answer((dir_ / "after.txt").string());
    Click(ids::kSaveFrameFile);
    EXPECT_EQ(ReadAll(dir_ / "after.txt"), kSaved);
}

TEST_F(FrameFilesTest, ASaveThatFailsSaysWhyAndKeepsTheFrame)
{
    Start();
    TypeThreeWordFrame();
    // A plain file used as a folder: creating anything below it fails with "Not a directory",
    // whoever runs the test.
    std::ofstream(dir_ / "plain") << "not a folder";
    std::ofstream(dir_ / "read-only.txt") << "OLD\n";
    fs::permissions(dir_ / "read-only.txt", fs::perms(0444));
    // The three paths fail at different points: /dev/full can be opened but refuses the writing,
    // the second has no folder to create a file in, and the third may not be written. Only the
    // first message has to warn that the file may be incomplete.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"/dev/full", "Save dalvo file: /dev/full: write failed: No space left on device. The frame was not saved; "
                      "the file may be incomplete."},
        {(dir_ / "plain" / "frame.txt").string(),
         "Save dalvo file: " + (dir_ / "plain" / "frame.txt").string() + ": cannot create a file in " +
             (dir_ / "plain").string() + ": Not a directory. The frame was not saved; the file was left as it was."},
        {(dir_ / "read-only.txt").string(),
         "Save dalvo file: " + (dir_ / "read-only.txt").string() +
             ": cannot write the file: Permission denied. The frame was not saved; the file was left as it was."},
    };
    for (const auto &c : cases) {
        // Drops the message of the case before, so the comparison sees the one box of this save.
        boxes_.Clear();
        files_.Answer(c.path);
        Click(ids::kSaveFrameFile);
        EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(Frame(), (std::vector<std::uint32_t>{0x1, 0xABCD, 0xFFFFFFFF}));
        EXPECT_FALSE(dialog_->HasEnded());
    }
    EXPECT_EQ(ReadAll(dir_ / "plain"), "not a folder");
    EXPECT_EQ(ReadAll(dir_ / "read-only.txt"), "OLD\n");
}

// A save that fails half-way (the file size limit stands in for a full
// disk) says so and leaves the old file whole.
TEST_F(FrameFilesTest, ASaveThatFailsHalfWayKeepsTheOldFile)
{
    // Runs in the child, because the size limit and the ignored signal hold for a whole process
    // and would touch the tests that follow.
    const auto saveOverLimit = [&] {
        Start();
        TypeThreeWordFrame();
        const fs::path file = dir_ / "frame.txt";
        std::ofstream(file) << "OLD\n";
        // By default this signal ends the process when a write passes the limit. Ignored, the
        // write fails with "File too large" and the program has to handle it.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // 20 bytes are enough for "OLD" but not for the 27 of the frame, so the save stops part of
        // the way. The hard limit stays as it was, which lets the soft one be raised again.
        const rlimit small{20, limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        files_.Answer(file.string());
        Click(ids::kSaveFrameFile);
        // Raised again before anything is printed, as the child's stderr goes to a file that the
        // limit would also cut.
        setrlimit(RLIMIT_FSIZE, &limit);
        // Two entries are plx-i2c.txt and frame.txt, so the failed save has left no half-written
        // file beside them.
        std::fprintf(stderr, "[%s] old=%s entries=%d words=%d\n", boxes_.Texts().at(0).c_str(),
                     ReadAll(file).c_str(), static_cast<int>(std::distance(fs::directory_iterator(dir_), {})),
                     dialog_->m_wordsPerBuffer);
        // Leaves without TearDown or destructors; status 0 tells the parent that the lambda
        // reached its end.
        std::_Exit(0);
    };
    EXPECT_EXIT(saveOverLimit(), testing::ExitedWithCode(0),
                "\\[Save dalvo file: .*/frame.txt: write failed: File too large. The frame was not saved; the file "
                "was left as it was.\\] old=OLD\n entries=2 words=3");
}

// A folder that takes no new file, as an ordinary user sees it (root passes
// every permission, so the child drops to one): a writable file is saved in
// place, a read-only one is left as it was with a warning.
TEST_F(FrameFilesTest, AReadOnlyFolderKeepsTheOldFileOrWritesInPlace)
{
    const auto saveAsOrdinaryUser = [&] {
        Start();
        TypeThreeWordFrame();
        const fs::path writable = dir_ / "writable.txt";
        const fs::path locked = dir_ / "locked.txt";
        std::ofstream(writable) << "OLD\n";
        std::ofstream(locked) << "OLD\n";
        fs::permissions(writable, fs::perms(0666));
        fs::permissions(locked, fs::perms(0444));
        // Closed last, because the two files could not be created in it afterwards. The modes are
        // also set before the user changes, since the new user does not own the files.
        fs::permissions(dir_, fs::perms(0555));
        // Root keeps its saved user ID, to take the folder back afterwards.
        constexpr uid_t kNobody = 65534;
        const bool root = geteuid() == 0;
        // If the user can't be changed, the child ends with 2 and the test fails, instead of
        // running on as root, whom the modes would not stop.
        if (root && setresuid(kNobody, kNobody, 0) != 0)
            std::_Exit(2);
        // The locked file is saved first and must give the one box; the writable one must add
        // none, so box 0 belongs to the locked file.
        files_.Answer(locked.string());
        Click(ids::kSaveFrameFile);
        files_.Answer(writable.string());
        Click(ids::kSaveFrameFile);
        // Possible because the saved user ID is still 0. As root again, the child can open the
        // folder so that it can be cleared away.
        if (root && seteuid(0) != 0)
            std::_Exit(2);
        fs::permissions(dir_, fs::perms(0755));
        std::fprintf(stderr, "boxes=%d [%s] locked=%s writable=%s", static_cast<int>(boxes_.Messages().size()),
                     boxes_.Texts().at(0).c_str(), ReadAll(locked).c_str(), ReadAll(writable).c_str());
        std::_Exit(0);
    };
    EXPECT_EXIT(saveAsOrdinaryUser(), testing::ExitedWithCode(0),
                "boxes=1 \\[Save dalvo file: .*/locked.txt: cannot write the file: Permission denied. The frame "
                "was not saved; the file was left as it was.\\] locked=OLD\n writable=00000001\n0000ABCD\nFFFFFFFF\n");
}

// A file written in place (its folder takes no new file) on a disk that is
// full (the file size limit stands in for it): the message says whether the
// space was refused, so the file was left as it was, or could not be
// reserved, so the new frame went over the start of the old content.
TEST_F(FrameFilesTest, ASaveInPlaceThatFailsSaysWhetherTheSpaceWasReserved)
{
    const auto saveInPlaceOverLimit = [&] {
        Start();
        TypeThreeWordFrame();
        const fs::path file = dir_ / "frame.txt";
        std::ofstream(file) << "OLD\n";
        // Anyone may write the file but nobody may add one to the folder, which leaves writing in
        // place as the way to save.
        fs::permissions(file, fs::perms(0666));
        fs::permissions(dir_, fs::perms(0555));
        constexpr uid_t kNobody = 65534;
        if (geteuid() == 0 && setresuid(kNobody, kNobody, 0) != 0)
            std::_Exit(2);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // The same limit as above: 27 bytes are needed and 20 allowed, so the first save is
        // already refused when it asks for the space.
        const rlimit small{20, limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        files_.Answer(file.string());
        Click(ids::kSaveFrameFile);
        // Read between the two saves, because the second one overwrites the file; it must still be
        // "OLD".
        const std::string refused = ReadAll(file);
        // With the space no longer to be reserved, the second save has to write without that step.
        // Status 3 tells a failed set-up apart from a failed change of user, which ends with 2.
        if (!testsupport::RefuseFallocate())
            std::_Exit(3);
        files_.Answer(file.string());
        Click(ids::kSaveFrameFile);
        setrlimit(RLIMIT_FSIZE, &limit); // the death test's own record of stderr is a file too
        // The size shows how far the second save came: it wrote 20 of its 27 bytes over the 4 old
        // ones and stopped at the limit.
        std::fprintf(stderr, "[%s] %s| [%s] %zu", boxes_.Texts().at(0).c_str(), refused.c_str(),
                     boxes_.Texts().at(1).c_str(), ReadAll(file).size());
        std::_Exit(0);
    };
    EXPECT_EXIT(saveInPlaceOverLimit(), testing::ExitedWithCode(0),
                "\\[Save dalvo file: .*/frame.txt: cannot reserve 27 bytes: File too large. The frame was not "
                "saved; the file was left as it was.\\] OLD\n\\| "
                "\\[Save dalvo file: .*/frame.txt: write failed: File too large. The frame was not saved; the space "
                "could not be reserved first, so the start of the new frame went over the old content and nothing "
                "of it was cut.\\] 20");
}

TEST_F(FrameFilesTest, ACountBeyondTheBufferSavesTheWholeBufferAndSaysSo)
{
    Start();
    TypeThreeWordFrame();
    TypeText(ids::kWordsPerBuffer, "300"); // rejected by its range check, but kept in the member
    ASSERT_EQ(dialog_->m_wordsPerBuffer, 300);
    // Drops the box of the range check, so that the save's own message is the only one left to
    // compare.
    boxes_.Clear();
    files_.Answer((dir_ / "frame.txt").string());
    Click(ids::kSaveFrameFile);
    EXPECT_EQ(boxes_.Texts(),
              std::vector<std::string>{"Save dalvo file: 300 frame words, 256 fit; the last 44 were not used."});
    // The save stops at the 256 words the buffer has, 2304 bytes, and does not read on for the 300
    // that the member claims.
    EXPECT_EQ(ReadAll(dir_ / "frame.txt").size(), 256u * 9);
}

} // namespace
