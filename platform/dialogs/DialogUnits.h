// DialogUnits.h: a template's font as an installed face, and the dialog
// units of that font (the coordinates of every template).
#pragma once

#include <QFont>
#include <QRect>

namespace dlg {

// The face that stands in for a template's font, sized in pixels as the
// platform sizes a point font at 96 dots per inch (whatever the screen
// reports), so that a template has the same pixel layout everywhere.
QFont DialogFont(const char *family, int pointSize);

// Base units of a font: horizontal = the average width of the 52 letters
// A-Z a-z (rounded), vertical = the font's height. A horizontal dialog unit
// is a quarter of the first, a vertical one an eighth of the second.
struct DialogUnits {
    int baseX = 0;
    int baseY = 0;

    static DialogUnits Of(const QFont &font);
    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(int x, int y, int w, int h) const;
};

} // namespace dlg
