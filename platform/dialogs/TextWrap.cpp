// TextWrap.cpp: word break by width.
#include "platform/dialogs/TextWrap.h"

namespace dlg {

namespace {

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Emits the lines of a piece that fits nowhere whole: as many characters a
// line as fit (at least one). Returns the rest, which starts the next line.
QString BreakLongWord(QString word, const QFontMetrics &metrics, int width, QStringList &lines)
{
    while (word.size() > 1 && metrics.horizontalAdvance(word) > width) {
        qsizetype fit = 1;
        while (fit < word.size() && metrics.horizontalAdvance(word.left(fit + 1)) <= width)
            ++fit;
        lines.append(word.left(fit));
        word.remove(0, fit);
    }
    return word;
}

void WrapParagraph(const QString &paragraph, const QFontMetrics &metrics, int width, QStringList &lines)
{
    QString line;
    bool lineStarted = false;
    qsizetype i = 0;
    const qsizetype n = paragraph.size();
    while (i < n) {
        const qsizetype blanksStart = i;
        while (i < n && IsBlank(paragraph[i]))
            ++i;
        const qsizetype wordStart = i;
        while (i < n && !IsBlank(paragraph[i]))
            ++i;
        if (wordStart == i)
            break; // trailing blanks: nothing to show
        const QString blanks = paragraph.mid(blanksStart, wordStart - blanksStart);
        const QString word = paragraph.mid(wordStart, i - wordStart);
        if (!lineStarted) {
            // The paragraph's first line keeps its leading blanks.
            line = BreakLongWord(blanks + word, metrics, width, lines);
            lineStarted = true;
            continue;
        }
        const QString candidate = line + blanks + word;
        if (metrics.horizontalAdvance(candidate) <= width) {
            line = candidate;
        } else {
            lines.append(line);
            line = BreakLongWord(word, metrics, width, lines);
        }
    }
    lines.append(line);
}

} // namespace

QStringList WrapText(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString &paragraph : normalised.split(QLatin1Char('\n')))
        WrapParagraph(paragraph, metrics, width, lines);
    return lines;
}

} // namespace dlg
