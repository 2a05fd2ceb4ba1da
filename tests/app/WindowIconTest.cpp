// WindowIconTest.cpp: the console's icon: the resource holds the 16 and 32
// pixel images, and they are the pixel maps assets/render-icons draws from.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace {

// Checks the icon in two links: the PNG files in the assets folder against the text pixel maps,
// and the images inside the .ico resource against the PNGs in the resource. ReadPixelMap and
// ImageOf turn a map into an image, and ExpectSamePixels does the comparing for both. Both tests
// run once per icon size, and the asset paths depend on MASTERTEST_SOURCE_DIR being set.
QString AssetPath(const QString &name)
{
    return QString::fromLocal8Bit(qgetenv("MASTERTEST_SOURCE_DIR")) + "/assets/" + name;
}

// A pixel map as assets/render-icons reads it: "X = #rrggbb" or
// "X = transparent" lines give the palette, the other lines are pixel rows.
struct PixelMap {
    std::vector<std::vector<QRgb>> rows;
};

// A palette line must stand above the rows that use it, since a row is turned into colours as soon
// as it is read. A file that cannot be opened gives an empty map, which the caller's row count
// check then rejects.
PixelMap ReadPixelMap(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
    // Group 1 is the pixel character and group 3 the six digits, empty for transparent: "A =
    // #ff8000" gives A and ff8000. Text may follow the colour, but a seventh hex digit stops the
    // match.
    const QRegularExpression paletteLine(R"(^(\S) = (transparent|#([0-9a-fA-F]{6}))\b)");
    std::map<QChar, QRgb> palette;
    PixelMap map;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        // Lines starting with # are skipped as comments, so a pixel row cannot begin with that
        // character.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QRegularExpressionMatch entry = paletteLine.match(line);
        if (entry.hasMatch()) {
            palette[entry.captured(1)[0]] =
                entry.captured(3).isEmpty() ? qRgba(0, 0, 0, 0) : QColor('#' + entry.captured(3)).rgba();
            continue;
        }
        std::vector<QRgb> row;
        for (QChar c : line) {
            EXPECT_EQ(palette.count(c), 1u) << "not in the palette: " << QString(c).toStdString();
            // An unknown character fails the test but still adds a pixel of value 0, which keeps
            // the row's width. The lookup also enters it in the palette, so it is reported once
            // and not for each pixel.
            row.push_back(palette[c]);
        }
        map.rows.push_back(row);
    }
    return map;
}

// Compares two images pixel by pixel; a transparent pixel matches any other
// transparent pixel whatever its colour channels.
void ExpectSamePixels(const QImage &actual, const QImage &expected, const char *what)
{
    // Both loops run over the expected size, so the sizes must match before pixels are read. A
    // failed ASSERT leaves this function, not the calling test.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            if (qAlpha(a) == 0 && qAlpha(e) == 0)
                continue;
            ASSERT_EQ(a, e) << what << " differs at " << x << "," << y;
        }
    }
}

// Takes the row count as width as well as height, so the map must be square; the caller checks
// each row's length first.
QImage ImageOf(const PixelMap &map)
{
    QImage image(int(map.rows.size()), int(map.rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, map.rows[y][x]);
    return image;
}

class WindowIconSize : public ::testing::TestWithParam<int> {};

TEST_P(WindowIconSize, PngIsItsPixelMapRendered)
{
    const int size = GetParam();
    const PixelMap map = ReadPixelMap(AssetPath(QString("mastertest-%1.txt").arg(size)));
    ASSERT_EQ(int(map.rows.size()), size);
    for (const auto &row : map.rows)
        ASSERT_EQ(int(row.size()), size) << "a row of the map is not " << size << " pixels wide";

    const QImage png(AssetPath(QString("mastertest-%1.png").arg(size)));
    // A missing or unreadable file gives a null image and stops here, before the comparison.
    ASSERT_FALSE(png.isNull());
    ExpectSamePixels(png.convertToFormat(QImage::Format_ARGB32), ImageOf(map), "png against its map");
}

TEST_P(WindowIconSize, ResourceIconHoldsTheImageOfThatSize)
{
    const int size = GetParam();
    const QIcon icon(":/icons/mastertest.ico");
    // Has to come before pixmap(), which can scale another image down to the size asked for and so
    // hide a missing one.
    ASSERT_TRUE(icon.availableSizes().contains(QSize(size, size)))
        << "the .ico lacks the " << size << " x " << size << " image";

    const QImage fromIcon = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    // This PNG comes from the resource, not from the assets folder. If it were missing, the null
    // image would fail the size check.
    const QImage png = QImage(QString(":/icons/mastertest-%1.png").arg(size)).convertToFormat(QImage::Format_ARGB32);
    ExpectSamePixels(fromIcon, png, "ico image against the png");
}

INSTANTIATE_TEST_SUITE_P(BothSizes, WindowIconSize, ::testing::Values(16, 32));

} // namespace
