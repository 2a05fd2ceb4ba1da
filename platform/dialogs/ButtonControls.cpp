// ButtonControls.cpp: push buttons, check boxes, group boxes.
#include "platform/dialogs/ButtonControls.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "platform/dialogs/LineEnds.h"
#include "platform/dialogs/TextWrap.h"

namespace dlg {

// The base takes the caption straight from the row, so the constructor sends no notification while
// it builds the button.
PushButtonControl::PushButtonControl(DialogWindow &window, const ControlSpec &row)
    : QPushButton(QString::fromUtf8(row.text)), Control(window, row)
{
    // Enter is handled here and by the dialog, not by Qt's default-button logic.
    setAutoDefault(false);
    setDefault(row.kind == ControlKind::DefPushButton);
    // Tests the row, not accessibleName(): CreateControl sets the widget's accessible name only
    // after this constructor returns, so here it is still empty.
    if (row.accessibleName != nullptr)
        setAccessibleDescription(text());
    // The key handler's click() also arrives through this signal, so Enter and the mouse share one
    // path to the dialog.
    connect(this, &QPushButton::clicked, this, [this] { Notify(Notification::BN_CLICKED); });
}

CString PushButtonControl::GetWindowText() const { return text().toStdString(); }

void PushButtonControl::SetWindowText(std::string_view text)
{
    const QString caption = ToQString(text);
    if (caption == this->text())
        return;
    setText(caption);
    // By now the accessible name is on the widget, so it can be tested directly; the description
    // has to follow each new caption or a screen reader would go on reading the old one.
    if (!accessibleName().isEmpty())
        setAccessibleDescription(caption);
}

void PushButtonControl::keyPressEvent(QKeyEvent *event)
{
    // Holding Enter down clicks once, on the first press. The repeats are still accepted, so they
    // don't travel on to the parent window as fresh Enter keys.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

// The style draws only the bevel; the caption is laid out and drawn here line by line, so that it
// can wrap.
void PushButtonControl::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QFontMetrics metrics = fontMetrics();
    // Without the multi-line style the caption stays one line however long it is, and the clip
    // below cuts what doesn't fit.
    const QStringList lines = HasStyle(Style::MultiLineText) ? WrapText(text(), metrics, contents.width())
                                                             : QStringList{text()};
    const int lineHeight = metrics.height();
    // Centres the block of lines vertically: with contents 40 high and two lines of 15, the first
    // starts (40 - 30) / 2 = 5 below the top. Three lines give (40 - 45) / 2 = -2, so the block
    // starts above the top and is clipped at both ends.
    int y = contents.top() + (contents.height() - lineHeight * static_cast<int>(lines.size())) / 2;
    painter.setClipRect(contents);
    for (const QString &line : lines) {
        const QRect lineRect(contents.left(), y, contents.width(), lineHeight);
        style()->drawItemText(&painter, lineRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextShowMnemonic,
                              palette(), isEnabled(), line, QPalette::ButtonText);
        y += lineHeight;
    }
}

CheckBoxControl::CheckBoxControl(DialogWindow &window, const ControlSpec &row)
    : QCheckBox(QString::fromUtf8(row.text)), Control(window, row)
{
    // The state's change, not the click: a click, Space, the bus's Toggle
    // and a write by the program all come through here, once each.
    connect(this, &QCheckBox::stateChanged, this, [this] { Notify(Notification::BN_CLICKED); });
}

CString CheckBoxControl::GetWindowText() const { return text().toStdString(); }

void CheckBoxControl::SetWindowText(std::string_view text)
{
    const QString caption = ToQString(text);
    if (caption != this->text())
        setText(caption);
}

int CheckBoxControl::GetCheck() const
{
    switch (checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void CheckBoxControl::SetCheck(int state)
{
    // Values other than 1 and 2 clear the box. Setting the state it already has emits no
    // stateChanged, so no BN_CLICKED follows. Qt turns tristate on by itself for PartiallyChecked,
    // which is why the other states have to turn it off again.
    setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    // A click cycles through the two states only, as an auto check box does.
    if (state != 2)
        setTristate(false);
}

GroupBoxControl::GroupBoxControl(DialogWindow &window, const ControlSpec &row)
    : QGroupBox(QString::fromUtf8(row.text)), Control(window, row)
{
    // CreateControl leaves the focus policy of group boxes alone, so this setting stands.
    setFocusPolicy(Qt::NoFocus);
}

CString GroupBoxControl::GetWindowText() const { return title().toStdString(); }

void GroupBoxControl::SetWindowText(std::string_view text)
{
    const QString caption = ToQString(text);
    if (caption != title())
        setTitle(caption);
}

} // namespace dlg
