// DialogUnits.cpp: font mapping and dialog units.
#include "platform/dialogs/DialogUnits.h"

#include <QFontMetrics>
#include <cstring>

namespace dlg {

namespace {

// Template fonts that have no face of that name here. "Courier New" would
// also reach Liberation Mono through fontconfig's metric aliases; naming the
// face keeps the layout independent of the alias configuration. "MS Sans
// Serif" has no Linux counterpart at all: Liberation Sans is the closest
// proportional face installed, but at 8 pt (11 px) its captions run about a
// tenth wider, against its own average letter, than the platform's face, so
// "FIFO ecriture :" would lose its colon to a second line; one pixel less
// makes the captions fit their template widths as they do there.
struct FontAlias {
    const char *templateFamily;
    const char *installedFamily;
    int pixelsLess;
};
constexpr FontAlias kFontAliases[] = {
    {"Courier New", "Liberation Mono", 0},
    {"MS Sans Serif", "Liberation Sans", 1},
};

constexpr int kDotsPerInch = 96;
constexpr int kPointsPerInch = 72;

// Multiplies and divides, rounding half away from zero, as the platform's
// unit conversions do.
int MulDiv(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

} // namespace

QFont DialogFont(const char *family, int pointSize)
{
    const char *face = family;
    int pixelsLess = 0;
    for (const FontAlias &alias : kFontAliases) {
        if (std::strcmp(alias.templateFamily, family) == 0) {
            face = alias.installedFamily;
            pixelsLess = alias.pixelsLess;
        }
    }
    QFont font(QString::fromUtf8(face));
    font.setPixelSize(MulDiv(pointSize, kDotsPerInch, kPointsPerInch) - pixelsLess);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setKerning(false);
    return font;
}

DialogUnits DialogUnits::Of(const QFont &font)
{
    const QFontMetrics metrics(font);
    int sum = 0;
    for (char c = 'A'; c <= 'Z'; ++c)
        sum += metrics.horizontalAdvance(QLatin1Char(c));
    for (char c = 'a'; c <= 'z'; ++c)
        sum += metrics.horizontalAdvance(QLatin1Char(c));
    constexpr int kLetters = 52;
    return DialogUnits{(sum + kLetters / 2) / kLetters, metrics.height()};
}

int DialogUnits::ToPixelsX(int units) const { return MulDiv(units, baseX, 4); }
int DialogUnits::ToPixelsY(int units) const { return MulDiv(units, baseY, 8); }

QRect DialogUnits::ToPixels(int x, int y, int w, int h) const
{
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(w), ToPixelsY(h));
}

} // namespace dlg
