// FrameFileSaveTest.cpp: the frame file save: its exact bytes, the new file
// beside the target and the rename (permissions, symbolic links), the write
// in place, and failures that leave the old file as it was.
#include "rules/FrameFileSave.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/RefuseFallocate.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kWords[] = {0x1, 0xABCD, 0xFFFFFFFF};
constexpr char kSaved[] = "00000001\n0000ABCD\nFFFFFFFF\n";
constexpr char kOld[] = "OLD CONTENT\n";
constexpr uid_t kNobody = 65534;

std::string ReadAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

mode_t ModeOf(const fs::path &path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Drops root to an ordinary user, so that permissions apply (the suite may
// run as root, which no folder permission stops).
bool BecomeOrdinaryUser()
{
    if (geteuid() != 0)
        return true;
    return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
           setresuid(kNobody, kNobody, kNobody) == 0;
}

// Lowers the file size limit to `bytes` for this process, with SIGXFSZ
// ignored, so that a write past it fails with EFBIG as on a full disk.
void LimitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{bytes, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
}

// A frame of 256 words: 2304 bytes once saved.
std::array<std::uint32_t, 256> FullFrame()
{
    std::array<std::uint32_t, 256> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = 0x1000u + static_cast<std::uint32_t>(i);
    return words;
}

std::string SavedText(const std::array<std::uint32_t, 256> &words)
{
    std::string text;
    char line[16];
    for (std::uint32_t word : words) {
        std::snprintf(line, sizeof line, "%08X\n", static_cast<unsigned>(word));
        text += line;
    }
    return text;
}

const char *SpaceName(FrameFileSave::Space space)
{
    switch (space) {
    case FrameFileSave::Space::Reserved:
        return "reserved";
    case FrameFileSave::Space::Refused:
        return "refused";
    case FrameFileSave::Space::NotReservable:
        return "not reservable";
    default:
        return "not asked";
    }
}

// Prints what a save in a death test's child gave, for the parent to match.
void Report(const FrameFileSave &saved)
{
    std::fprintf(stderr, "ok=%d changed=%d space=%s reason=%s\n", saved.ok, saved.targetChanged,
                 SpaceName(saved.space), saved.reason.c_str());
}

class FrameFileSaveTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The children of the death tests below must work on this folder.
        testing::FLAGS_gtest_death_test_style = "fast";
        char pattern[] = "/tmp/frames-save-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::permissions(dir_, fs::perms::all); // reachable by the ordinary user too
    }
    void TearDown() override
    {
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }

    // The folder holds exactly these names: no temporary file was left.
    void ExpectFolderHolds(std::initializer_list<std::string> names) const
    {
        std::set<std::string> found;
        for (const fs::directory_entry &entry : fs::directory_iterator(dir_))
            found.insert(entry.path().filename().string());
        EXPECT_EQ(found, std::set<std::string>(names));
    }

    fs::path dir_;
};

TEST_F(FrameFileSaveTest, WritesEightDigitsAndALineEndAWord)
{
    const fs::path file = dir_ / "frame.txt";
    const FrameFileSave saved = SaveFrameFile(file.string(), kWords, 3);
    EXPECT_TRUE(saved.ok) << saved.reason;
    EXPECT_EQ(ReadAll(file), kSaved);

    EXPECT_TRUE(SaveFrameFile(file.string(), kWords, 0).ok);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(ReadAll(file), "");
    ExpectFolderHolds({"frame.txt"});
}

TEST_F(FrameFileSaveTest, ANewFileTakesTheUsualPermissions)
{
    const mode_t previous = umask(022);
    EXPECT_TRUE(SaveFrameFile((dir_ / "new.txt").string(), kWords, 3).ok);
    umask(027);
    EXPECT_TRUE(SaveFrameFile((dir_ / "other.txt").string(), kWords, 3).ok);
    umask(previous);
    EXPECT_EQ(ModeOf(dir_ / "new.txt"), 0644u);
    EXPECT_EQ(ModeOf(dir_ / "other.txt"), 0640u);
}

TEST_F(FrameFileSaveTest, ReplacesAnExistingFileKeepingItsPermissions)
{
    const fs::path file = dir_ / "frame.txt";
    WriteAll(file, kOld);
    ASSERT_EQ(chmod(file.c_str(), 0604), 0);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    const FrameFileSave saved = SaveFrameFile(file.string(), kWords, 3);
    EXPECT_TRUE(saved.ok) << saved.reason;
    EXPECT_EQ(ReadAll(file), kSaved);
    EXPECT_EQ(ModeOf(file), 0604u);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the new content goes in by a rename";
    ExpectFolderHolds({"frame.txt"});
}

TEST_F(FrameFileSaveTest, WritesThroughSymbolicLinksToTheFileTheyName)
{
    fs::create_directory(dir_ / "real");
    WriteAll(dir_ / "real" / "frame.txt", kOld);
    ASSERT_EQ(chmod((dir_ / "real" / "frame.txt").c_str(), 0600), 0);
    fs::create_symlink("real/frame.txt", dir_ / "middle");
    fs::create_symlink(dir_ / "middle", dir_ / "link.txt");
    fs::create_symlink("real/later.txt", dir_ / "dangling.txt");

    EXPECT_TRUE(SaveFrameFile((dir_ / "link.txt").string(), kWords, 3).ok);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "middle"));
    EXPECT_EQ(ReadAll(dir_ / "real" / "frame.txt"), kSaved);
    EXPECT_EQ(ModeOf(dir_ / "real" / "frame.txt"), 0600u);

    EXPECT_TRUE(SaveFrameFile((dir_ / "dangling.txt").string(), kWords, 1).ok);
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.txt"));
    EXPECT_EQ(ReadAll(dir_ / "real" / "later.txt"), "00000001\n");

    // A loop is refused, and the links stay links.
    fs::create_symlink("loop-b", dir_ / "loop-a");
    fs::create_symlink("loop-a", dir_ / "loop-b");
    const FrameFileSave loop = SaveFrameFile((dir_ / "loop-a").string(), kWords, 3);
    EXPECT_FALSE(loop.ok);
    EXPECT_EQ(loop.reason, "cannot follow the link: Too many levels of symbolic links");
    EXPECT_TRUE(fs::is_symlink(dir_ / "loop-a"));
    ExpectFolderHolds({"real", "middle", "link.txt", "dangling.txt", "loop-a", "loop-b"});
}

TEST_F(FrameFileSaveTest, RefusesPathsThatCannotHoldAFile)
{
    WriteAll(dir_ / "plain", kOld);
    const struct {
        fs::path path;
        const char *reason;
    } cases[] = {
        {dir_ / "plain" / "frame.txt", "Not a directory"},
        {dir_ / "missing" / "frame.txt", "No such file or directory"},
        {dir_, "Is a directory"},
    };
    for (const auto &c : cases) {
        const FrameFileSave saved = SaveFrameFile(c.path.string(), kWords, 3);
        EXPECT_FALSE(saved.ok) << c.path;
        EXPECT_NE(saved.reason.find(c.reason), std::string::npos) << saved.reason;
        EXPECT_FALSE(saved.targetChanged) << c.path;
    }
    EXPECT_EQ(ReadAll(dir_ / "plain"), kOld);
    ExpectFolderHolds({"plain"});
}

TEST_F(FrameFileSaveTest, DevicesAndPipesAreWrittenInPlaceAndFailuresReported)
{
    EXPECT_TRUE(SaveFrameFile("/dev/null", kWords, 3).ok);

    const FrameFileSave saved = SaveFrameFile("/dev/full", kWords, 3);
    EXPECT_FALSE(saved.ok);
    EXPECT_NE(saved.reason.find("No space left on device"), std::string::npos) << saved.reason;
    struct stat info {};
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device node must never be replaced";

    // A pipe nobody reads is refused at once, not waited on.
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    const FrameFileSave pipe = SaveFrameFile((dir_ / "pipe").string(), kWords, 3);
    EXPECT_FALSE(pipe.ok);
    EXPECT_NE(pipe.reason.find("No such device or address"), std::string::npos) << pipe.reason;
}

// A failed save as every face words it: the path and the reason, then what
// the file holds now.
TEST_F(FrameFileSaveTest, SaysWhyASaveFailedAndWhatItLeft)
{
    WriteAll(dir_ / "plain", kOld);
    const std::string refusedPath = (dir_ / "plain" / "frame.txt").string();
    const FrameFileSave refused = SaveFrameFile(refusedPath, kWords, 3);
    const FrameFileSave full = SaveFrameFile("/dev/full", kWords, 3);
    FrameFileSave uncut{false, "write failed: File too large", true, FrameFileSave::Space::NotReservable};
    const struct {
        std::string path;
        FrameFileSave saved;
        std::string failure, left;
    } rows[] = {
        {refusedPath, refused, refusedPath + ": cannot create a file in " + (dir_ / "plain").string() + ": Not a directory",
         "the file was left as it was"},
        {"/dev/full", full, "/dev/full: write failed: No space left on device", "the file may be incomplete"},
        {"f.txt", uncut, "f.txt: write failed: File too large",
         "the space could not be reserved first, so the start of the new frame went over the old content and "
         "nothing of it was cut"},
        {"f.txt", FrameFileSave{true, {}, true}, "", ""},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(SaveFailureText(row.path, row.saved), row.failure);
        EXPECT_EQ(WhatTheSaveLeft(row.saved, "frame"), row.left) << row.failure;
    }
}

// A write that fails half-way (the file size limit stands in for a full
// disk) leaves the old file whole and no temporary file behind.
TEST_F(FrameFileSaveTest, AFailedWriteLeavesTheOldFileWhole)
{
    const fs::path file = dir_ / "frame.txt";
    WriteAll(file, kOld);
    const auto saveOverLimit = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit small{20, limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        const FrameFileSave saved = SaveFrameFile(file.string(), kWords, 3);
        setrlimit(RLIMIT_FSIZE, &limit);
        std::fprintf(stderr, "ok=%d changed=%d reason=%s\n", saved.ok, saved.targetChanged, saved.reason.c_str());
        std::_Exit(0);
    };
    EXPECT_EXIT(saveOverLimit(), testing::ExitedWithCode(0), "ok=0 changed=0 reason=write failed: File too large");
    EXPECT_EQ(ReadAll(file), kOld);
    ExpectFolderHolds({"frame.txt"});
}

// A full disk of 1 KiB blocks, a writable file in a folder that takes no new
// file: the write in place first reserves the new length, and when the disk
// cannot give it the file keeps its old content whole.
TEST_F(FrameFileSaveTest, AFullDiskRefusesTheReservationAndTheFileKeepsItsContent)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small disk takes root";
    const fs::path image = dir_ / "disk.img";
    const fs::path disk = dir_ / "disk";
    fs::create_directory(disk);
    { std::ofstream(image, std::ios::binary).close(); }
    fs::resize_file(image, 2 << 20);
    const std::string make = "mkfs.ext4 -q -F -m 0 -b 1024 " + image.string() + " >/dev/null 2>&1";
    const std::string mount = "mount -o loop " + image.string() + " " + disk.string() + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0 || std::system(mount.c_str()) != 0)
        GTEST_SKIP() << "no loop device or mkfs.ext4 here";
    struct Unmount {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};

    const fs::path file = disk / "frame.txt";
    WriteAll(file, kOld);
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    {
        std::ofstream fill(disk / "fill", std::ios::binary);
        const std::string block(1024, 'F');
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size())))
            fill.flush();
    }
    sync();
    const auto words = FullFrame();
    const auto saveOnFullDisk = [&] {
        if (!BecomeOrdinaryUser())
            std::_Exit(2);
        Report(SaveFrameFile(file.string(), words.data(), 256));
        std::_Exit(0);
    };
    EXPECT_EXIT(saveOnFullDisk(), testing::ExitedWithCode(0),
                "ok=0 changed=0 space=refused reason=cannot reserve 2304 bytes: No space left on device");
    EXPECT_EQ(ReadAll(file), kOld);
}

// Where the space cannot be reserved, the new frame goes over the old
// content before the tail is cut: a write that fails half-way (the file
// size limit stands in for a full disk) leaves a file no shorter than before.
TEST_F(FrameFileSaveTest, WithoutAReservationAFailedWriteCutsNothing)
{
    const fs::path file = dir_ / "frame.txt";
    const std::string old(1500, 'o');
    WriteAll(file, old);
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    const auto words = FullFrame();
    const auto saveUnreserved = [&] {
        if (!BecomeOrdinaryUser() || !testsupport::RefuseFallocate())
            std::_Exit(2);
        LimitFileSize(1000);
        Report(SaveFrameFile(file.string(), words.data(), 256));
        std::_Exit(0);
    };
    EXPECT_EXIT(saveUnreserved(), testing::ExitedWithCode(0),
                "ok=0 changed=1 space=not reservable reason=write failed: File too large");
    const std::string left = ReadAll(file);
    ASSERT_EQ(left.size(), old.size());
    EXPECT_EQ(left.substr(0, 1000), SavedText(words).substr(0, 1000));
    EXPECT_EQ(left.substr(1000), old.substr(1000));
    ExpectFolderHolds({"frame.txt"});

    // A frame that fits goes in whole, and the tail is cut to its length.
    const auto saveFits = [&] {
        if (!BecomeOrdinaryUser() || !testsupport::RefuseFallocate())
            std::_Exit(2);
        Report(SaveFrameFile(file.string(), kWords, 3));
        std::_Exit(0);
    };
    EXPECT_EXIT(saveFits(), testing::ExitedWithCode(0), "ok=1 changed=1 space=not reservable reason=\n");
    EXPECT_EQ(ReadAll(file), kSaved);
}

// A save over an existing file the user may not write is refused with the
// reason, and the file keeps its content, its mode and its inode, though
// the folder would take a new file. For root, which passes every
// permission bit, "may not write" is a file without any write bit.
TEST_F(FrameFileSaveTest, AFileTheUserMayNotWriteIsRefusedAndLeftAsItWas)
{
    const struct {
        const char *name;
        mode_t mode;
        bool asOrdinaryUser; // a child drops root (or is the ordinary user already)
        bool saved;
    } cases[] = {
        {"no-write-bit.txt", 0444, false, false},
        {"execute-only.txt", 0111, false, false},
        {"owner-writes.txt", 0644, true, false}, // owned by whoever runs the suite
        {"all-write.txt", 0666, true, true},
        {"others-write.txt", 0446, false, true}, // one write bit: root may write
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_ / c.name;
        WriteAll(file, kOld);
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        struct stat before {};
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        if (c.asOrdinaryUser && geteuid() != 0)
            continue; // the file's owner may write it: the case needs another user
        const auto save = [&] {
            if (c.asOrdinaryUser && !BecomeOrdinaryUser())
                std::_Exit(2);
            Report(SaveFrameFile(file.string(), kWords, 3));
            std::_Exit(0);
        };
        EXPECT_EXIT(save(), testing::ExitedWithCode(0),
                    c.saved ? "ok=1 changed=1 space=not asked reason=\n"
                            : "ok=0 changed=0 space=not asked reason=cannot write the file: Permission denied\n");
        struct stat after {};
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_EQ(ReadAll(file), c.saved ? kSaved : kOld);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (!c.saved) {
            EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        }
    }
    ExpectFolderHolds({"no-write-bit.txt", "execute-only.txt", "owner-writes.txt", "all-write.txt",
                       "others-write.txt"});
}

// A folder that takes no new file: the save writes the writable file in
// place; a file that is not writable either stays as it was.
TEST_F(FrameFileSaveTest, AReadOnlyFolderIsWrittenInPlaceWhenTheFileAllowsIt)
{
    const fs::path writable = dir_ / "writable.txt";
    const fs::path locked = dir_ / "locked.txt";
    WriteAll(writable, kOld);
    WriteAll(locked, kOld);
    ASSERT_EQ(chmod(writable.c_str(), 0666), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);

    const auto saveUnprivileged = [&] {
        if (!BecomeOrdinaryUser())
            std::_Exit(2);
        const FrameFileSave inPlace = SaveFrameFile(writable.string(), kWords, 3);
        const FrameFileSave refused = SaveFrameFile(locked.string(), kWords, 3);
        const FrameFileSave fresh = SaveFrameFile((dir_ / "fresh.txt").string(), kWords, 3);
        std::fprintf(stderr, "inPlace=%d/%d refused=%d [%s] fresh=%d [%s]\n", inPlace.ok, inPlace.targetChanged,
                     refused.ok, refused.reason.c_str(), fresh.ok, fresh.reason.c_str());
        std::_Exit(0);
    };
    EXPECT_EXIT(saveUnprivileged(), testing::ExitedWithCode(0),
        "inPlace=1/1 refused=0 \\[cannot write the file: Permission denied\\] fresh=0 \\[cannot create a file "
        "in .*: Permission denied\\]");
    EXPECT_EQ(ReadAll(writable), kSaved);
    EXPECT_EQ(ReadAll(locked), kOld);
    ExpectFolderHolds({"writable.txt", "locked.txt"});
}

} // namespace
