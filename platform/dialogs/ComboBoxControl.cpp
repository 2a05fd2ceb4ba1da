// ComboBoxControl.cpp: the drop-down list.
#include "platform/dialogs/ComboBoxControl.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QTimer>

namespace dlg {

ComboBoxControl::ComboBoxControl(DialogWindow &window, const ControlSpec &row) : Control(window, row)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    // Qt applies a choice from the list only after hidePopup() returns; the
    // close-up then waits for `activated`, so it reports the new selection.
    connect(this, &QComboBox::activated, this, [this] {
        choosing_ = false;
        RaiseCloseUp();
    });
    view()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
}

CString ComboBoxControl::GetWindowText() const
{
    return currentIndex() >= 0 ? itemText(currentIndex()).toStdString() : CString();
}

int ComboBoxControl::AddString(const QString &text)
{
    int index = count();
    if (HasStyle(Style::Sorted)) {
        index = 0;
        while (index < count() && QString::compare(itemText(index), text, Qt::CaseInsensitive) <= 0)
            ++index;
    }
    insertItem(index, text);
    return index;
}

int ComboBoxControl::SelectString(const QString &prefix)
{
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).startsWith(prefix, Qt::CaseInsensitive)) {
            setCurrentIndex(i);
            return i;
        }
    }
    return -1;
}

void ComboBoxControl::ShowDropDown(bool show)
{
    if (show) {
        showPopup();
    } else {
        choosing_ = false;
        hidePopup();
    }
}

void ComboBoxControl::showPopup()
{
    if (count() > 0) {
        QComboBox::showPopup();
        return;
    }
    closeUpPending_ = true;
    RaiseCloseUp();
}

void ComboBoxControl::hidePopup()
{
    const bool wasOpen = view()->isVisible();
    QComboBox::hidePopup();
    if (!wasOpen)
        return;
    closeUpPending_ = true;
    if (choosing_) {
        // Normally `activated` follows at once; should Qt drop the choice
        // (an entry that cannot be chosen), the close-up still comes.
        QTimer::singleShot(0, this, [this] {
            choosing_ = false;
            RaiseCloseUp();
        });
    } else {
        RaiseCloseUp();
    }
}

void ComboBoxControl::RaiseCloseUp()
{
    if (!closeUpPending_)
        return;
    closeUpPending_ = false;
    Notify(Notification::CBN_CLOSEUP);
}

bool ComboBoxControl::eventFilter(QObject *watched, QEvent *event)
{
    // Installed after Qt's own filters on the list, so it runs before them:
    // it notes the events with which Qt chooses an entry.
    if (watched == view() || watched == view()->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            choosing_ = true;
        } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            // Qt takes Enter in the list as early as its shortcut override.
            const int key = static_cast<QKeyEvent *>(event)->key();
            choosing_ = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace dlg
