// LineEnds.cpp: CR LF in the console's texts, LF inside Qt.
#include "platform/dialogs/LineEnds.h"

namespace dlg {

QString ToQString(std::string_view text)
{
    // The length is passed along because a string_view need not end in a zero.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString FromPlatformText(std::string_view text)
{
    QString result = ToQString(text);
    // Pairs are replaced before lone CRs, so "a\r\nb" gets one break, not two.
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

CString ToPlatformText(const QString &text)
{
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return crlf.toStdString();
}

int PlatformLength(const QString &text)
{
    // "ab\ncd" has 5 characters and one break, so it counts 6.
    return static_cast<int>(text.size() + text.count(QLatin1Char('\n')));
}

} // namespace dlg
