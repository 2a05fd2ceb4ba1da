// ResourceWindowTest.cpp: the register window of a real card over sysfs
// resource files, on regular files standing in for them (mmap works on
// them as on a BAR): the `resource` table, exact bytes at their offsets,
// the I/O BAR, a BAR inside a page, and each refusal with its reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/machine/ResourceWindow.h"

namespace fs = std::filesystem;
using bench::BarTable;
using bench::ResourceWindow;

namespace {

// Gives each test a fresh folder that plays the part of a card's sysfs directory, with helpers
// that create a resource file and list the bytes that changed in it. A test creates the files
// first, describes the BARs in a table and then constructs a ResourceWindow, which reports the
// BARs it cannot reach in `notes`. Accesses through the window are checked twice, by their status
// and by the bytes found in the file.
class ResourceFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folder;
        // removing the folder first clears what an earlier process with the same id may have left.
        m_folder = fs::temp_directory_path() / ("mastertest-resources-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // resourceN, `bytes` long, filled with 0xEE so that untouched bytes show.
    void MakeFile(int bar, std::size_t bytes)
    {
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before a window opens it.
        std::ofstream(m_folder / ("resource" + std::to_string(bar)), std::ios::binary) << std::string(bytes, '\xEE');
    }
    std::string Bytes(int bar) const
    {
        std::ifstream in(m_folder / ("resource" + std::to_string(bar)), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Each byte of resourceN that is no longer 0xEE, as "OFFSET=BYTE".
    std::vector<std::string> Changes(int bar) const
    {
        const std::string bytes = Bytes(bar);
        std::vector<std::string> changes;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != '\xEE') {
                // The longest text has 16 hex digits, the equals sign, two digits and the
                // terminating null, 20 characters in all.
                char text[24];
                // Without the cast to unsigned char, a signed char such as 0xDA would be widened
                // with its sign and print as FFFFFFDA.
                std::snprintf(text, sizeof text, "%zX=%02X", i, unsigned(static_cast<unsigned char>(bytes[i])));
                changes.push_back(text);
            }
        return changes;
    }
    std::string Folder() const { return m_folder.string(); }

    fs::path m_folder;
};

// The table as the kernel writes it for a 9030 card: BAR0 the bridge's 128
// bytes, BAR1 the same as I/O ports, BAR2 local space 0; then the ROM.
constexpr const char *kResource = "0x00000000febf1000 0x00000000febf107f 0x0000000000040200\n"
                                  "0x000000000000e000 0x000000000000e07f 0x0000000000040101\n"
                                  "0x00000000febf0000 0x00000000febf1fff 0x0000000000040200\n"
                                  "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
                                  "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
                                  "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
                                  "0x0000000000000000 0x0000000000000000 0x0000000000000000\n";

// The table gives the first and the last address, so a size is their difference plus one:
// 0xfebf107f - 0xfebf1000 + 1 = 0x80. A row of zeros is an unused BAR and must give 0, not the 1
// this sum would yield.
TEST_F(ResourceFiles, TheResourceTableGivesEachBarItsStartSizeAndKind)
{
    std::ofstream(m_folder / "resource") << kResource;
    BarTable bars;
    std::string error;
    ASSERT_TRUE(bench::ReadBarTable((m_folder / "resource").string(), bars, error)) << error;
    EXPECT_EQ(bars[0].start, 0xFEBF1000u);
    EXPECT_EQ(bars[0].size, 0x80u);
    EXPECT_FALSE(bars[0].io);
    EXPECT_EQ(bars[1].size, 0x80u);
    EXPECT_TRUE(bars[1].io);
    EXPECT_EQ(bars[2].size, 0x2000u);
    for (int bar = 3; bar < bench::kBarCount; ++bar)
        EXPECT_EQ(bars[std::size_t(bar)].size, 0u) << bar;
}

TEST_F(ResourceFiles, AMalformedOrUnreadableTableIsRefused)
{
    const struct {
        const char *text; // null: the table is a named pipe
        const char *says;
    } cases[] = {
        {"0x0 0x7f 0x200\nrubbish\n", "resource: malformed line 2"},
        {"0x0 0x7f\n", "resource: malformed line 1"},
        {nullptr, "resource: cannot open: not a regular file"},
    };
    for (const auto &c : cases) {
        const fs::path path = m_folder / "resource";
        // mkfifo fails on a path that exists, so the file of the previous case has to go first.
        fs::remove(path);
        if (c.text != nullptr)
            std::ofstream(path) << c.text;
        else
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        BarTable bars;
        std::string error;
        EXPECT_FALSE(bench::ReadBarTable(path.string(), bars, error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST_F(ResourceFiles, EachAccessLeavesItsFourBytesLittleEndianAtItsOffset)
{
    MakeFile(2, 0x2000);
    BarTable bars{};
    bars[2] = {0xFEBF0000, 0x2000, false};
    std::vector<std::string> notes;
    ResourceWindow window(Folder(), bars, notes);
    // No note means that each BAR with a size in the table was reached; BARs of size 0 are passed
    // over in silence.
    ASSERT_TRUE(notes.empty()) << notes.front();
    EXPECT_EQ(window.BarSize(2), 0x2000u);
    EXPECT_EQ(window.BarSize(0), 0u);

    EXPECT_EQ(window.Write32(2, 0x204, 0x12345678), PLX_STATUS_OK);
    const std::uint32_t burst[] = {0x1C0001A0, 0x1C000000, 0xDA000042};
    EXPECT_EQ(window.WritePort32(2, 0x800, burst), PLX_STATUS_OK);
    // A port keeps the last word.
    const std::vector<std::string> expected = {"204=78", "205=56", "206=34", "207=12",
                                               "800=42", "801=00", "802=00", "803=DA"};
    // All three words of the burst went to 0x800, so only the last, 0xDA000042, is left, low byte
    // first. A copy that moved on through memory would have changed the bytes from 804 as well.
    EXPECT_EQ(Changes(2), expected);

    std::uint32_t value = 0;
    EXPECT_EQ(window.Read32(2, 0x204, value), PLX_STATUS_OK);
    EXPECT_EQ(value, 0x12345678u);
    std::uint32_t words[3] = {};
    EXPECT_EQ(window.ReadPort32(2, 0x800, words), PLX_STATUS_OK);
    EXPECT_EQ(words[0], 0xDA000042u);
    EXPECT_EQ(words[2], 0xDA000042u);
}

TEST_F(ResourceFiles, AnAccessOutsideItsBarIsRefusedAndTouchesNothing)
{
    MakeFile(2, 0x2000);
    BarTable bars{};
    bars[2] = {0xFEBF0000, 0x2000, false};
    std::vector<std::string> notes;
    ResourceWindow window(Folder(), bars, notes);
    // In turn: the first offset past the end, four bytes that would run to 0x2001, a misaligned
    // offset inside the BAR, a BAR of size 0, a number past the last BAR, and the largest number,
    // which would be -1 if taken as signed.
    const struct {
        std::uint32_t bar, offset;
    } cases[] = {{2, 0x2000}, {2, 0x1FFD}, {2, 0x202}, {0, 0}, {6, 0}, {0xFFFFFFFF, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(window.Write32(c.bar, c.offset, 0), PLX_STATUS_INVALID_ARG) << c.bar << "+" << c.offset;
        std::uint32_t words[2] = {0, 0};
        EXPECT_EQ(window.ReadPort32(c.bar, c.offset, words), PLX_STATUS_INVALID_ARG);
        // The words start as 0, so all ones show that a refused read fills the buffer, and looking
        // at the second word shows that it does so beyond the first.
        EXPECT_EQ(words[1], 0xFFFFFFFFu);
    }
    EXPECT_EQ(Changes(2), std::vector<std::string>{});
}

TEST_F(ResourceFiles, AnIoBarIsReadAndWrittenThroughItsFile)
{
    MakeFile(1, 0x80);
    BarTable bars{};
    bars[1] = {0xE000, 0x80, true};
    std::vector<std::string> notes;
    ResourceWindow window(Folder(), bars, notes);
    ASSERT_EQ(window.BarSize(1), 0x80u);
    EXPECT_EQ(window.Write32(1, 0x50, 0x0078FEDC), PLX_STATUS_OK);
    // The 00 at 53 counts as a change because the file was filled with 0xEE, so all four bytes of
    // the write are visible.
    EXPECT_EQ(Changes(1), (std::vector<std::string>{"50=DC", "51=FE", "52=78", "53=00"}));
    std::uint32_t value = 0;
    EXPECT_EQ(window.Read32(1, 0x50, value), PLX_STATUS_OK);
    EXPECT_EQ(value, 0x0078FEDCu);
}

// The kernel maps the page that holds a BAR's start: the bridge's 128 bytes
// at 0x...080 sit 0x80 into the mapping.
TEST_F(ResourceFiles, ABarThatStartsInsideAPageIsReachedAtItsOwnOffset)
{
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    MakeFile(0, page);
    BarTable bars{};
    // With pages of 4096 bytes this start lies 0x80 into its page, so register 0x50 is found at
    // 0x80 + 0x50 = 0xD0 of the file. Leaving out the page offset would change 50 to 53 instead.
    bars[0] = {0xFEBF1080, 0x80, false};
    std::vector<std::string> notes;
    ResourceWindow window(Folder(), bars, notes);
    ASSERT_EQ(window.BarSize(0), 0x80u);
    EXPECT_EQ(window.Write32(0, 0x50, 0x40000000), PLX_STATUS_OK);
    EXPECT_EQ(Changes(0), (std::vector<std::string>{"D0=00", "D1=00", "D2=00", "D3=40"}));
}

TEST_F(ResourceFiles, ABarThatCannotBeReachedIsRefusedWithItsReason)
{
    MakeFile(0, 0x40);
    ASSERT_EQ(::mkfifo((m_folder / "resource3").c_str(), 0600), 0);
    BarTable bars{};
    bars[0] = {0xFEBF1000, 0x80, false};   // file too short
    bars[2] = {0xFEBF0000, 0x2000, false}; // no file
    bars[3] = {0xFEB00000, 0x1000, false}; // a named pipe
    std::vector<std::string> notes;
    ResourceWindow window(Folder(), bars, notes);
    EXPECT_FALSE(window.ReachesAny());
    // BARs 1, 4 and 5 have no size in the table; the other three have one there but are reported
    // as 0 because they could not be reached.
    for (std::uint32_t bar = 0; bar < 6; ++bar)
        EXPECT_EQ(window.BarSize(bar), 0u) << bar;
    // The notes come in the order of the BARs, and there is none for a BAR that the table leaves
    // empty.
    const std::vector<std::string> expected = {
        Folder() + "/resource0 holds 0x40 bytes, fewer than the BAR's 0x80",
        Folder() + "/resource2: No such file or directory",
        Folder() + "/resource3: cannot open: not a regular file",
    };
    EXPECT_EQ(notes, expected);
}

// No one but root may open the file; the child gives up root first, as an
// operator's own account is refused.
TEST_F(ResourceFiles, WithoutTheRightsTheOperatorIsToldWhatToDo)
{
    MakeFile(2, 0x2000);
    fs::permissions(m_folder / "resource2", fs::perms::none);
    BarTable bars{};
    bars[2] = {0xFEBF0000, 0x2000, false};
    // In this style the child process starts the test program anew and runs this test from its
    // beginning, so it makes its own folder and file under its own process id.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The group is changed before the user, because a process that has given up root may no longer
    // change its group. The exit status tells the outcomes apart: 3 if root could not be given up,
    // 1 if the window reached a BAR, 0 if it was refused. The notes go to stderr, since that is
    // where EXPECT_EXIT looks for its pattern.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                std::_Exit(3);
            std::vector<std::string> notes;
            ResourceWindow window(Folder(), bars, notes);
            for (const std::string &note : notes)
                std::fprintf(stderr, "%s\n", note.c_str());
            std::_Exit(window.ReachesAny() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0),
        "resource2: Permission denied; run the console as root, or install the udev rule "
        "70-mastertest-9030.rules and join the group mastertest");
}

} // namespace
