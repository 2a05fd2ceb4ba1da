// TextWrap.h: captions broken into lines by width, as the platform's word
// break does it for static texts and multi-line button captions.
#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace dlg {

// Breaks `text` into lines no wider than `width` pixels. A line ends at a
// line break or where the next word would not fit; the blanks at such a
// break are dropped, so a run of blanks can push the next word onto a line
// of its own, while blanks inside a line stay as they are. A word wider than
// the whole width is broken between characters (nothing is lost).
QStringList WrapText(const QString &text, const QFontMetrics &metrics, int width);

} // namespace dlg
