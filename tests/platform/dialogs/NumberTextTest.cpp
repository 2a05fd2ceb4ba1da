// NumberTextTest.cpp: how the numeric fields read and write their texts.
#include <clocale>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

#include "platform/dialogs/DataExchange.h"

namespace {

// Shows a case's text in the test's name, control characters escaped.
void PrintText(const char *text, std::ostream *os)
{
    *os << '"';
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '\t')
            *os << "\\t";
        else if (*p == '\n')
            *os << "\\n";
        else
            *os << *p;
    }
    *os << '"';
}

struct IntCase {
    const char *text;
    std::optional<int> value; // nothing: the field fails
};

void PrintTo(const IntCase &c, std::ostream *os) { PrintText(c.text, os); }

class ParseIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ParseIntTest, ReadsOrFails)
{
    const IntCase &c = GetParam();
    // A start value that no case expects, so a write by a failing parse shows up.
    int value = -12345;
    const bool ok = dlg::ParseDialogInt(c.text, value);
    // ASSERT and not EXPECT: on a mismatch the test ends here, before an empty expected value
    // could be dereferenced below.
    ASSERT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
    if (ok)
        EXPECT_EQ(value, *c.value) << '"' << c.text << '"';
    else
        EXPECT_EQ(value, -12345) << "a failing text leaves the value alone";
}

// A zero must start with the digit 0: 0 and 000 pass, while +0 and -0 fail although +7 and -7
// pass. Spaces and tabs around the number are skipped, but a newline after it fails. Both bounds
// of int pass and one step beyond either fails. In the last pair the x is first the 32nd character
// and is cut off, giving 1, then the 31st, which is still read and fails the text.
INSTANTIATE_TEST_SUITE_P(Cases, ParseIntTest,
                         ::testing::Values(IntCase{"7", 7}, IntCase{"  7  ", 7}, IntCase{"\t7\t", 7},
                                           IntCase{"+7", 7}, IntCase{"-7", -7}, IntCase{"0", 0},
                                           IntCase{"000", 0}, IntCase{"007", 7}, IntCase{"", std::nullopt},
                                           IntCase{"   ", std::nullopt}, IntCase{"+0", std::nullopt},
                                           IntCase{"-0", std::nullopt}, IntCase{"7x", std::nullopt},
                                           IntCase{"x7", std::nullopt}, IntCase{"7 x", std::nullopt},
                                           IntCase{"2.5", std::nullopt}, IntCase{"0x10", std::nullopt},
                                           IntCase{"- 5", std::nullopt}, IntCase{"+-5", std::nullopt},
                                           IntCase{"7\n", std::nullopt}, IntCase{"2147483647", 2147483647},
                                           IntCase{"-2147483648", std::numeric_limits<int>::min()},
                                           IntCase{"2147483648", std::nullopt},
                                           IntCase{"-2147483649", std::nullopt},
                                           IntCase{"99999999999999999999999", std::nullopt},
                                           // Only the first 31 characters count.
                                           IntCase{"1                              x", 1},
                                           IntCase{"1                             x", std::nullopt}));

struct UIntCase {
    const char *text;
    std::optional<dlg::UINT> value;
};

void PrintTo(const UIntCase &c, std::ostream *os) { PrintText(c.text, os); }

class ParseUIntTest : public ::testing::TestWithParam<UIntCase> {};

TEST_P(ParseUIntTest, ReadsOrFails)
{
    const UIntCase &c = GetParam();
    dlg::UINT value = 12345;
    const bool ok = dlg::ParseDialogUInt(c.text, value);
    ASSERT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
    if (ok)
        EXPECT_EQ(value, *c.value) << '"' << c.text << '"';
    else
        EXPECT_EQ(value, 12345u);
}

// A conversion that wrapped would turn -1 into 4294967295, the very value of the largest accepted
// text, so a minus sign has to fail by itself, even before a zero. One more than the largest,
// 4294967296, fails instead of wrapping to 0.
INSTANTIATE_TEST_SUITE_P(Cases, ParseUIntTest,
                         ::testing::Values(UIntCase{"100", 100u}, UIntCase{" 100 ", 100u}, UIntCase{"+5", 5u},
                                           UIntCase{"0", 0u}, UIntCase{"4294967295", 4294967295u},
                                           UIntCase{"4294967296", std::nullopt}, UIntCase{"-1", std::nullopt},
                                           UIntCase{"-3", std::nullopt}, UIntCase{" -1", std::nullopt},
                                           UIntCase{"-0", std::nullopt}, UIntCase{"", std::nullopt},
                                           UIntCase{"+0", std::nullopt}, UIntCase{"12a", std::nullopt}));

struct DoubleCase {
    const char *text;
    std::optional<double> value;
};

void PrintTo(const DoubleCase &c, std::ostream *os) { PrintText(c.text, os); }

class ParseDoubleTest : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(ParseDoubleTest, ReadsOrFails)
{
    const DoubleCase &c = GetParam();
    double value = -42;
    const bool ok = dlg::ParseDialogDouble(c.text, value);
    ASSERT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
    // The comparison is exact, without a tolerance: the parsed text must give the very double that
    // the compiler makes of the literal.
    if (ok)
        EXPECT_EQ(value, *c.value) << '"' << c.text << '"';
    else
        EXPECT_EQ(value, -42);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDoubleTest,
    ::testing::Values(DoubleCase{"2.5", 2.5}, DoubleCase{" 7 ", 7.0}, DoubleCase{"\t7", 7.0}, DoubleCase{"-2.5", -2.5},
                      DoubleCase{"+2.5", 2.5}, DoubleCase{".5", 0.5}, DoubleCase{"5.", 5.0},
                      DoubleCase{"1e3", 1000.0}, DoubleCase{"1E-2", 0.01}, DoubleCase{"1e308", 1e308},
                      DoubleCase{"0", 0.0}, DoubleCase{"0.0", 0.0}, DoubleCase{"", std::nullopt},
                      DoubleCase{"abc", std::nullopt}, DoubleCase{"7x", std::nullopt},
                      DoubleCase{"2,5", std::nullopt}, DoubleCase{"1e", std::nullopt},
                      DoubleCase{"nan", std::nullopt}, DoubleCase{"NaN", std::nullopt},
                      DoubleCase{"inf", std::nullopt}, DoubleCase{"-inf", std::nullopt},
                      DoubleCase{"infinity", std::nullopt}, DoubleCase{"0x1p3", std::nullopt},
                      DoubleCase{"1e999", std::nullopt}, DoubleCase{"-1e999", std::nullopt},
                      DoubleCase{"1e-999", std::nullopt}, DoubleCase{"+0", std::nullopt},
                      DoubleCase{".0", std::nullopt}, DoubleCase{".", std::nullopt}));

// Fifteen digits hide the binary rounding: with seventeen, 0.1 would show as 0.10000000000000001.
// The exponent form starts when the whole part needs more than fifteen digits: 123456789012345 has
// fifteen and stays plain, 1e15 has sixteen and becomes 1e+15.
TEST(FormatDialogDouble, WritesUpToFifteenSignificantDigits)
{
    EXPECT_EQ(dlg::FormatDialogDouble(1), "1");
    EXPECT_EQ(dlg::FormatDialogDouble(1000000), "1000000");
    EXPECT_EQ(dlg::FormatDialogDouble(2.5), "2.5");
    EXPECT_EQ(dlg::FormatDialogDouble(0), "0");
    EXPECT_EQ(dlg::FormatDialogDouble(0.1), "0.1");
    EXPECT_EQ(dlg::FormatDialogDouble(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(dlg::FormatDialogDouble(1e15), "1e+15");
    EXPECT_EQ(dlg::FormatDialogDouble(123456789012345.0), "123456789012345");
    EXPECT_EQ(dlg::FormatDialogDouble(1e-5), "1e-05");
}

// Under a locale whose decimal separator is a comma, the fields still read
// and write the C locale's point. The scripts that run the suite generate
// fr_FR.UTF-8 when it is missing (scripts/lib.sh).
TEST(NumberTextLocale, CommaLocaleChangesNothing)
{
    const char *found = nullptr;
    // Systems spell the same locale differently, so several names are tried and the first that
    // setlocale accepts stays in force. A null return means the locale was not changed.
    for (const char *name : {"fr_FR.UTF-8", "fr_FR.utf8", "fr_FR", "de_DE.UTF-8", "de_DE.utf8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            found = name;
            break;
        }
    }
    ASSERT_NE(found, nullptr) << "no locale with a decimal comma (fr_FR, de_DE) is generated here: "
                                 "./scripts/test generates fr_FR.UTF-8";
    // Makes sure the locale really uses a comma; with a point, the checks below would pass without
    // testing anything.
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    double value = 0;
    const bool pointOk = dlg::ParseDialogDouble("2.5", value);
    const double pointValue = value;
    const bool commaOk = dlg::ParseDialogDouble("2,5", value);
    const dlg::CString written = dlg::FormatDialogDouble(2.5);
    // The locale belongs to the whole process, so it is set back before the results are checked,
    // and later tests run under C again.
    std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(pointOk);
    EXPECT_EQ(pointValue, 2.5);
    EXPECT_FALSE(commaOk);
    EXPECT_EQ(written, "2.5");
}

// The bounds come in as text, already formatted by the caller, and fill the places of the prompt
// in order: 1 and 256 for a range, a single 2560 for a size. Prompts without places are asked for
// by id alone.
TEST(FormatPrompt, FillsTheBounds)
{
    EXPECT_EQ(dlg::FormatPrompt(dlg::AFX_IDP_PARSE_INT), "Please enter an integer.");
    EXPECT_EQ(dlg::FormatPrompt(dlg::AFX_IDP_PARSE_REAL), "Please enter a number.");
    EXPECT_EQ(dlg::FormatPrompt(dlg::AFX_IDP_PARSE_INT_RANGE, "1", "256"),
              "Please enter an integer between 1 and 256.");
    EXPECT_EQ(dlg::FormatPrompt(dlg::AFX_IDP_PARSE_REAL_RANGE, "1", "1000000"),
              "Please enter a number between 1 and 1000000.");
    EXPECT_EQ(dlg::FormatPrompt(dlg::AFX_IDP_PARSE_STRING_SIZE, "2560"),
              "Please enter no more than 2560 characters.");
    EXPECT_EQ(dlg::FormatPrompt(dlg::AFX_IDP_PARSE_UINT), "Please enter a positive integer.");
}

} // namespace
