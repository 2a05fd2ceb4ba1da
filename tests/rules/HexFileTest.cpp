// HexFileTest.cpp: reading numbers from the frame files and "plx-i2c.txt":
// the separators, where a bad token stops the reading, and the failures.
#include "rules/HexFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs ReadHexFile on real files and checks the values stored, the count, the place and token
// where reading stopped, and the kind of failure. The fixture makes a new temporary directory
// before a test and removes it with its contents afterwards. Write puts exact bytes into one file
// there and returns the path, which the tests hand to ReadHexFile together with a buffer.
// DescribeStop is checked on the result of such a read.
class HexFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the pattern must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/frames-hexfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string &content)
    {
        const std::string path = (dir_ / "numbers.txt").string();
        // Binary mode and the explicit size keep CR and NUL bytes as given. A second call
        // overwrites the same file, so an earlier path then leads to the newer content.
        std::FILE *file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
        return path;
    }

    fs::path dir_;
};

struct ReadCase {
    std::string content;
    std::vector<std::uint32_t> values;
    int line = 0; // where reading stopped; 0: it reached the end
    // Counted from 1: in "12 zz 5" the token zz starts at column 4.
    int column = 0;
    std::string token = {};
};

TEST_F(HexFileTest, ReadsWhiteSpaceSeparatedNumbers)
{
    // Digits before a bad character still count: "1FZ 7" stores 0x1F and stops at Z in column 3.
    // The token runs to the next white space, is cut to 16 characters plus "...", and shows a NUL
    // byte as \x00.
    const ReadCase cases[] = {
        {"", {}},
        {"a0 0 12", {0xA0, 0x0, 0x12}},
        {"1FF", {0x1FF}},
        {"1 2 0x3 ff", {0x1, 0x2, 0x3, 0xFF}},
        {"00000001\n0000ABCD\nFFFFFFFF\n", {0x1, 0xABCD, 0xFFFFFFFF}},
        {"00000001\r\n0000ABCD\r\n", {0x1, 0xABCD}},          // CR LF from the other platform
        {" \t\n 5\t\t6 \r\n\n7  ", {0x5, 0x6, 0x7}},
        {"-1 +a 12345678901234567", {0xFFFFFFFF, 0xA, 0x01234567}},
        {"0x 5", {0x0, 0x5}},                                   // "0x" alone reads 0
        {"12 zz 5", {0x12}, 1, 4, "zz"},
        {"1FZ 7", {0x1F}, 1, 3, "Z"},
        {"1\n2\r\n- 3", {0x1, 0x2}, 3, 1, "-"},
        {"1\n\n   x12", {0x1}, 3, 4, "x12"},
        {"5,6", {0x5}, 1, 2, ",6"},
        {std::string("1 \0 2", 5), {0x1}, 1, 3, "\\x00"},
        {"1 " + std::string(40, 'z'), {0x1}, 1, 3, std::string(16, 'z') + "..."},
    };
    for (const ReadCase &c : cases) {
        std::array<std::uint32_t, 8> into{};
        const HexFileRead read = ReadHexFile(Write(c.content).c_str(), into);
        const std::string label = testing::PrintToString(c.content);
        EXPECT_EQ(read.failure, HexFileRead::Failure::None) << label;
        // Fatal on a mismatch, because the loop below relies on this count to index the buffer.
        ASSERT_EQ(read.values, static_cast<std::int64_t>(c.values.size())) << label;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(into[i], c.values[i]) << label << " value " << i;
        EXPECT_EQ(read.stopped, c.line != 0) << label;
        EXPECT_EQ(read.line, c.line) << label;
        EXPECT_EQ(read.column, c.column) << label;
        EXPECT_EQ(read.token, c.token) << label;
    }
}

TEST_F(HexFileTest, SaysWhereAndWhatStoppedTheReading)
{
    std::array<std::uint32_t, 8> into{};
    // The 4 of "4q" is taken as a number first, so the stop is at q in column 4.
    EXPECT_EQ(DescribeStop(ReadHexFile(Write("1 2\n3 4q\n").c_str(), into)),
              "line 2, column 4: \"q\" is not a hexadecimal number");
    EXPECT_EQ(DescribeStop(ReadHexFile(Write("1 2").c_str(), into)), "");
}

TEST_F(HexFileTest, StoresNoMoreThanTheBufferHoldsAndCountsTheRest)
{
    std::string content;
    for (int i = 1; i <= 300; ++i)
        content += std::to_string(i) + "\n";
    std::array<std::uint32_t, 257> words{};
    // A guard word just behind the 256 words handed over; it changes if the reader writes one word
    // too far.
    words[256] = 0xCAFEF00D;

    const HexFileRead read = ReadHexFile(Write(content).c_str(), std::span(words).first(256));
    EXPECT_EQ(read.values, 300);
    EXPECT_EQ(words[0], 0x1u);
    EXPECT_EQ(words[255], 0x256u);
    EXPECT_EQ(words[256], 0xCAFEF00Du);
}

TEST_F(HexFileTest, ReportsAFileThatCannotBeOpenedOrRead)
{
    // The sevens show that a refused file leaves the buffer untouched; they are compared once,
    // after all the failing calls.
    std::array<std::uint32_t, 4> into{7, 7, 7, 7};
    const HexFileRead missing = ReadHexFile((dir_ / "missing.txt").c_str(), into);
    EXPECT_EQ(missing.failure, HexFileRead::Failure::Open);
    EXPECT_EQ(missing.error, ENOENT);

    const HexFileRead folder = ReadHexFile(dir_.c_str(), into);
    EXPECT_EQ(folder.failure, HexFileRead::Failure::NotRegular);
    EXPECT_EQ(folder.error, EISDIR);

    // A pipe without a writer or a device is refused at once, not waited on.
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(ReadHexFile((dir_ / "pipe").c_str(), into).failure, HexFileRead::Failure::NotRegular);
    EXPECT_EQ(ReadHexFile("/dev/zero", into).failure, HexFileRead::Failure::NotRegular);
    EXPECT_EQ(into, (std::array<std::uint32_t, 4>{7, 7, 7, 7}));
}

// Each failure as the console and the tool tell it after the file's name.
TEST_F(HexFileTest, SaysWhyAFileCouldNotBeRead)
{
    std::array<std::uint32_t, 4> into{};
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    HexFileRead readFailed;
    readFailed.failure = HexFileRead::Failure::Read;
    readFailed.error = EIO;
    HexFileRead closeFailed;
    closeFailed.failure = HexFileRead::Failure::Close;
    closeFailed.error = ENOSPC;
    const struct {
        HexFileRead read;
        std::string says;
    } rows[] = {
        {ReadHexFile((dir_ / "missing.txt").c_str(), into), "cannot open: No such file or directory"},
        {ReadHexFile(dir_.c_str(), into), "cannot open: Is a directory"},
        {ReadHexFile((dir_ / "pipe").c_str(), into), "cannot open: not a regular file"},
        {readFailed, "read failed: Input/output error"},
        {closeFailed, "close failed: No space left on device"},
        {ReadHexFile(Write("1 2 zz").c_str(), into), ""}, // it stopped, but nothing failed
    };
    for (const auto &row : rows)
        EXPECT_EQ(DescribeReadFailure(row.read), row.says);
}

} // namespace
