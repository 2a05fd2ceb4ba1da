// BenchValueTest.cpp: the MASTERTEST_BENCH grammar: accepted values, and
// malformed ones ending the process with exit code 2 and a message that
// says what is wrong and what is accepted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"

namespace {

TEST(BenchValue, AcceptedForms)
{
    const std::string image = (std::filesystem::temp_directory_path() / "mastertest-bench-image.bin").string();
    // The unnamed stream is closed at the end of this statement, so both bytes are in the file
    // before Configure reads it.
    std::ofstream(image, std::ios::binary) << "\x12\x34";
    // The empty value and "sim:" are both accepted but differ: the first gives the default card,
    // the second a bus without cards. Hexadecimal digits may be in either case, and the IDs stand
    // before the faults.
    const char *accepted[] = {
        "",
        "sim:",
        "sim:0/0a",
        "sim:0/0A,1/03",
        "sim:2/1f@10b5:9050",
        "sim:FF/1F@1234:abcd",
        "sim:0/0a!open",
        "sim:0/0a@10b5:9030!open!reset,1/0!config",
        "sysfs",
        "sysfs:/",
    };
    for (const char *value : accepted)
        EXPECT_EQ(bench::Configure(value), "") << value;
    EXPECT_EQ(bench::Configure("sim:0/0a+eeprom=" + image), "");
    // The comma ends the file name and starts the next card. Taken as part of the name, it would
    // lead to a file that does not exist and so to an error.
    EXPECT_EQ(bench::Configure("sim:0/0a!open+eeprom=" + image + ",1/3"), "");
    // The image must stay until both calls above are done, because Configure refuses an image it
    // cannot read.
    std::filesystem::remove(image);
}

struct BadValue {
    const char *value;
    // The death test uses this text as a regular expression and the Configure test as plain text.
    // A new row must mean the same both ways, so characters such as + or ( do not fit here.
    const char *says; // part of the message
};

// Position 0/0A repeats 0/0a because the digits are compared as numbers. In "!open@10b5:9030" the
// IDs come after the fault, so they are read as part of an unknown fault name.
const BadValue kBadValues[] = {
    {"garbage", "unknown bench \"garbage\""},
    {"SIM:0/0a", "unknown bench"},
    {"sim:0/0a,1/03,0/0A", "position 00/0a is given twice"},
    {"sim:0/20", "slot above 1F"},
    {"sim:100/0", "bus above FF"},
    {"sim", "needs a colon"},
    {"sim:0/0a,", "empty card"},
    {"sim:,0/0a", "empty card"},
    {"sim:0x0/0a", "expected BUS/SLOT"},
    {"sim:0 /0a", "expected BUS/SLOT"},
    {"sim:0/0a@10b5", "expected @VENDOR:DEVICE"},
    {"sim:0/0a@10b55:9030", "expected @VENDOR:DEVICE"},
    {"sim:0/0a!melt", "unknown fault \"melt\""},
    {"sim:0/0a!open@10b5:9030", "unknown fault"},
    {"sim:0/0ax", "unexpected \"x\""},
    {"sim:0/0a+eeprom=", "needs a file name"},
    {"sim:0/0a+eeprom=/nonexistent/image.bin", "cannot read the EEPROM image"},
    {"sysfs:", "needs a folder"},
    {"sysfs:/nonexistent-root", "no folder"},
    {"dump", "needs a file"},
    {"dump:", "needs a file"},
    {"dump:/nonexistent/lspci.txt", "\"/nonexistent/lspci.txt\": cannot open: No such file or directory"},
};

// Each child runs this test afresh from the start of a new process, so the
// libraries meet the environment on their first use there.
TEST(BenchValue, MalformedValueEndsTheProcessWithCode2AndSaysWhatIsAccepted)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const BadValue &bad : kBadValues) {
        const std::string message =
            std::string(bad.says) + "(.|\n)*Accepted values:(.|\n)*sim:CARD(.|\n)*sysfs\\[:ROOT\\](.|\n)*dump:FILE";
        // The first library call makes the process read the variable. If a value were accepted,
        // exit(0) would end the child with the wrong code and the row would fail.
        EXPECT_EXIT(
            {
                ::setenv("MASTERTEST_BENCH", bad.value, 1);
                PlxPciConfigRegisterRead(0, 0, 0, nullptr);
                std::exit(0);
            },
            ::testing::ExitedWithCode(2), message)
            << bad.value;
    }
}

TEST(BenchValue, ConfigureRefusesMalformedValuesAndKeepsTheBench)
{
    // The card sits at 1/03, not at the default 0/0A, so a fall back to the default bench after a
    // refused value would show in the last check as well.
    ASSERT_EQ(bench::Configure("sim:1/03"), "");
    for (const BadValue &bad : kBadValues) {
        const std::string error = bench::Configure(bad.value);
        EXPECT_NE(error.find(bad.says), std::string::npos) << bad.value << ": " << error;
    }
    EXPECT_EQ(PlxPciConfigRegisterRead(1, 3, 0, nullptr), 0x903010B5u);
}

} // namespace
