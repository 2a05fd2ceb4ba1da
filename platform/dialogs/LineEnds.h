// LineEnds.h: conversions between the console's texts (UTF-8, CR LF) and
// Qt's (LF), and lengths counted as the platform's edit controls count them.
#pragma once

#include <QString>
#include <string_view>

#include "platform/dialogs/Types.h"

namespace dlg {

// A UTF-8 text as it is, in Qt's form.
QString ToQString(std::string_view text);
// CR LF, a lone CR or a lone LF each become one line break ('\n').
QString FromPlatformText(std::string_view text);
// Every '\n' becomes CR LF.
CString ToPlatformText(const QString &text);
// Length with every line break counted as two characters.
int PlatformLength(const QString &text);

} // namespace dlg
