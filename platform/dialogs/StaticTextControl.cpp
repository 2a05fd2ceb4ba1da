// StaticTextControl.cpp: static texts painted with the platform's word break.
#include "platform/dialogs/StaticTextControl.h"

#include <QPainter>
#include <QStyle>

#include "platform/dialogs/LineEnds.h"
#include "platform/dialogs/TextWrap.h"

namespace dlg {

StaticTextControl::StaticTextControl(DialogWindow &window, const ControlSpec &row)
    : QLabel(QString::fromUtf8(row.text)), Control(window, row),
      alignment_(row.kind == ControlKind::TextLeft ? Qt::AlignLeft : Qt::AlignHCenter)
{
    // QLabel keeps the caption (and names the control for accessibility);
    // the painting is ours, so the wrapping follows the platform's rule.
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
}

CString StaticTextControl::GetWindowText() const { return text().toStdString(); }

void StaticTextControl::SetWindowText(std::string_view text)
{
    const QString caption = ToQString(text);
    if (caption != this->text())
        setText(caption);
}

void StaticTextControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = metrics.height();
    int y = 0;
    for (const QString &line : WrapText(text(), metrics, width())) {
        const QRect lineRect(0, y, width(), lineHeight);
        style()->drawItemText(&painter, lineRect, alignment_ | Qt::AlignTop | Qt::TextShowMnemonic, palette(),
                              isEnabled(), line, QPalette::WindowText);
        y += lineHeight;
    }
}

} // namespace dlg
