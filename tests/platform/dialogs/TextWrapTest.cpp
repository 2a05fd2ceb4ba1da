// TextWrapTest.cpp: captions broken by width as the platform breaks them,
// measured in the console's dialog font (8 pixels a character).
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/dialogs/DialogUnits.h"
#include "platform/dialogs/TextWrap.h"

namespace {

// Runs a table of captions through WrapText and compares the lines that come back. Widths are
// given in characters and multiplied by 8 to get pixels, so the test first asserts that the font
// advances exactly 8 pixels.
struct WrapCase {
    const char *text;
    int widthChars;
    std::vector<const char *> lines;
};

// GoogleTest finds this overload by argument-dependent lookup and names a failing case with it.
void PrintTo(const WrapCase &c, std::ostream *os) { *os << '"' << c.text << "\" in " << c.widthChars; }

class TextWrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(TextWrapTest, BreaksAtBlanksThatNoLongerFit)
{
    const WrapCase &c = GetParam();
    const QFontMetrics metrics(dlg::DialogFont("Courier New", 10));
    ASSERT_EQ(metrics.horizontalAdvance(QLatin1Char('x')), 8);
    QStringList expected;
    for (const char *line : c.lines)
        expected.append(QString::fromUtf8(line));
    EXPECT_EQ(dlg::WrapText(QString::fromUtf8(c.text), metrics, c.widthChars * 8), expected);
}

// Blanks at a break are dropped, while leading ones stay: " Dalvo FIFO" takes 11 of 13 columns. A
// caption as wide as the limit stays whole, a word of 20 letters at width 8 is cut into 8, 8 and
// 4, and an empty caption still gives one empty line.
INSTANTIATE_TEST_SUITE_P(
    Captions, TextWrapTest,
    ::testing::Values(WrapCase{"Read I2C             byte count", 16, {"Read I2C", "byte count"}},
                      WrapCase{" Dalvo FIFO     read", 13, {" Dalvo FIFO", "read"}},
                      WrapCase{"   status        read", 13, {"   status", "read"}},
                      WrapCase{"Loop Counter", 10, {"Loop", "Counter"}},
                      WrapCase{"Current Loop", 12, {"Current Loop"}},
                      WrapCase{"a  b", 10, {"a  b"}},
                      WrapCase{"Wr/ I2c Buf ", 5, {"Wr/", "I2c", "Buf"}},
                      WrapCase{"ABCDEFGHIJKLMNOPQRST", 8, {"ABCDEFGH", "IJKLMNOP", "QRST"}},
                      WrapCase{"one\r\ntwo", 20, {"one", "two"}},
                      WrapCase{"", 5, {""}}));

} // namespace
