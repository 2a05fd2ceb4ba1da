// EditControls.cpp: the edit controls.
#include "platform/dialogs/EditControls.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

#include "platform/dialogs/LineEnds.h"

namespace dlg {

namespace {

// Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter; both count as
// Return here.
bool IsReturn(const QKeyEvent *event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

// A key that types text (not a shortcut, not a control character).
bool TypesText(const QKeyEvent *event)
{
    const QString text = event->text();
    // Arrow and function keys carry no text, and Ctrl or Meta combinations are commands, so these
    // stay with Qt's own key handling.
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    for (QChar c : text) {
        // Backspace (0x08), Tab (0x09) and Delete (0x7F) can arrive with a text of their own;
        // without this test they would be filtered as typed characters and lose their editing
        // function.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

// Delivers a typing key with its text cut to `typed`, what the edit takes of
// it: nothing when nothing fits, the key as it came when all of it does.
template <class Deliver>
void DeliverTyped(QKeyEvent *event, const QString &typed, Deliver deliver)
{
    if (typed.isEmpty()) {
        // Accepted although nothing is inserted, so that the refused key does not travel on to the
        // parent widget.
        event->accept();
        return;
    }
    if (typed == event->text()) {
        deliver(event);
        return;
    }
    // The text of a key event is passed on by building a new one, for example when an upper-case
    // edit turns "a" into "A"; key, modifiers and repeat state stay those of the real key.
    QKeyEvent changed(event->type(), event->key(), event->modifiers(), typed, event->isAutoRepeat(),
                      static_cast<quint16>(event->count()));
    deliver(&changed);
    // Qt looks at the original event to decide whether the key goes on to the parent, so the
    // result of the copy is carried back.
    event->setAccepted(changed.isAccepted());
}

bool AllDigits(const QString &text)
{
    // Only ASCII 0 to 9 pass, not the digits of other scripts. An empty text passes too.
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

EditControl::EditControl(DialogWindow &window, const ControlSpec &row) : Control(window, row) {}

// Works in the order line ends, digits, upper case, limit, and changes nothing in the control; the
// callers insert the result. Lengths must be in the unit of the limit, a line break counting as
// two.
QString EditControl::FilterInsertion(QString text, bool typed, int currentLength, int selectedLength) const
{
    // CR LF goes first: replacing the lone CR earlier would turn each CR LF into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!HasStyle(Style::MultiLine)) {
        // A single-line edit takes a pasted text up to its first line break.
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
        if (lineEnd >= 0)
            text.truncate(lineEnd);
    }
    // One character that is no digit refuses the whole typed text, not just that character.
    if (typed && HasStyle(Style::DigitsOnly) && !AllDigits(text))
        return {};
    // Done before the limit is applied, because capitals can be longer: "ß" becomes "SS" and then
    // needs room for two.
    if (HasStyle(Style::UpperCase))
        text = text.toUpper();
    if (limit_ > 0) {
        // The selection is replaced, so its length is free again. With limit 10, length 8 and 3
        // selected, room is 5: "ab\ncd" costs 1+1+2+1+1, so "ab\nc" goes in and "d" is dropped. A
        // program's text may already exceed the limit; room is then possibly negative and nothing
        // fits.
        const int room = limit_ - (currentLength - selectedLength);
        int used = 0;
        qsizetype fits = 0;
        for (; fits < text.size(); ++fits) {
            // A line break is taken whole or not at all: with room for one character left, the cut
            // falls before it.
            const int cost = text[fits] == QLatin1Char('\n') ? 2 : 1;
            if (used + cost > room)
                break;
            used += cost;
        }
        text.truncate(fits);
    }
    return text;
}

void EditControl::TextChangedByQt() const
{
    // Changes made while SetWindowText runs are passed over here, since it raises the notification
    // itself once the text is complete.
    if (!writing_)
        RaiseChange();
}

void EditControl::RaiseChange() const
{
    if (RaisesChange())
        Notify(Notification::EN_CHANGE);
}

// ---------------------------------------------------------------- single line

LineEditControl::LineEditControl(DialogWindow &window, const ControlSpec &row)
    : QLineEdit(ToQString(row.text)), EditControl(window, row)
{
    setFrame(HasStyle(Style::Border));
    setReadOnly(HasStyle(Style::ReadOnly));
    // The platform's plain edits take no drops.
    setAcceptDrops(false);
    // Connected after the initial text is in place, so building the control raises no EN_CHANGE.
    connect(this, &QLineEdit::textChanged, this, [this] { TextChangedByQt(); });
}

CString LineEditControl::GetWindowText() const { return text().toStdString(); }

void LineEditControl::SetWindowText(std::string_view text)
{
    QString newText = ToQString(text);
    if (HasStyle(Style::UpperCase))
        newText = newText.toUpper();
    // Compared after the upper-case conversion, so writing "abc" over "ABC" in an upper-case edit
    // is no change and raises nothing.
    if (newText == this->text())
        return;
    writing_ = true;
    setText(newText);
    // Cleared before RaiseChange, so that edits made by a handler of the notification are reported
    // again.
    writing_ = false;
    RaiseChange();
}

void LineEditControl::keyPressEvent(QKeyEvent *event)
{
    // Enter and Escape belong to the dialog (want return changes nothing here).
    if (IsReturn(event) || event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    // Caught before Qt sees it, as QLineEdit's own paste would insert the clipboard without
    // FilterInsertion. A read-only edit swallows the key as well.
    if (event->matches(QKeySequence::Paste)) {
        if (!isReadOnly())
            PasteFrom(QClipboard::Clipboard);
        event->accept();
        return;
    }
    if (TypesText(event) && !isReadOnly()) {
        DeliverTyped(event,
                     FilterInsertion(event->text(), true, static_cast<int>(text().size()),
                                     static_cast<int>(selectedText().size())),
                     [this](QKeyEvent *key) { QLineEdit::keyPressEvent(key); });
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LineEditControl::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    // The menu's Paste goes through the same filter as Ctrl+V.
    if (QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"))) {
        // Qt's own connection has to go first, or one click would paste twice, once unfiltered.
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, [this] { PasteFrom(QClipboard::Clipboard); });
    }
    // The caller owns the standard menu and popup() returns at once, so the menu deletes itself
    // when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void LineEditControl::mouseReleaseEvent(QMouseEvent *event)
{
    // Middle-click pastes the primary selection where the platform has one. It is handled here in
    // place of QLineEdit, to run through the filter; a release outside the edit pastes nothing.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        if (!isReadOnly() && rect().contains(event->position().toPoint()))
            PasteFrom(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void LineEditControl::inputMethodEvent(QInputMethodEvent *event)
{
    // Without a commit string the input method only updates its composition, which is not yet part
    // of the text and needs no filter.
    if (event->commitString().isEmpty() || isReadOnly()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent changed(event->preeditString(), event->attributes());
    // Composed text counts as typed, so digits only and the limit apply; the composition and the
    // replacement range are handed on unchanged.
    changed.setCommitString(FilterInsertion(event->commitString(), true, static_cast<int>(text().size()),
                                            static_cast<int>(selectedText().size())),
                            event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&changed);
}

void LineEditControl::PasteFrom(QClipboard::Mode mode)
{
    const QString pasted = FilterInsertion(QGuiApplication::clipboard()->text(mode), false,
                                           static_cast<int>(text().size()), static_cast<int>(selectedText().size()));
    // insert() deletes the selection even for an empty text, so a paste with nothing to insert
    // must not reach it.
    if (!pasted.isEmpty())
        insert(pasted);
}

// ------------------------------------------------------- multi-line and rich

TextEditControl::TextEditControl(DialogWindow &window, const ControlSpec &row)
    : EditControl(window, row), richEdit_(row.kind == ControlKind::RichEdit)
{
    setPlainText(ToQString(row.text));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
    setReadOnly(HasStyle(Style::ReadOnly));
    if (!HasStyle(Style::Border))
        setFrameShape(QFrame::NoFrame);
    // A plain edit shows its scroll bars for good; the rich edit only when needed.
    const Qt::ScrollBarPolicy shown = richEdit_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    setVerticalScrollBarPolicy(HasStyle(Style::VScroll) ? shown : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(HasStyle(Style::HScroll) ? shown : Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(2);
    // The platform's plain edits take no drops; the rich edit does.
    setAcceptDrops(richEdit_);
    // Connected last, so the initial text set above raises no EN_CHANGE.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { TextChangedByQt(); });
}

QString TextEditControl::QtText() const
{
    // The raw text keeps no-break spaces, which toPlainText() would turn into ordinary ones; in
    // return, its separators must be made '\n' by hand.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

int TextEditControl::PlatformLength() const { return dlg::PlatformLength(QtText()); }

int TextEditControl::SelectedPlatformLength() const
{
    // Qt gives selected line breaks as separator characters; they must become '\n' first, or
    // PlatformLength would count each as one.
    QString selected = textCursor().selectedText();
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    selected.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return dlg::PlatformLength(selected);
}

CString TextEditControl::GetWindowText() const { return ToPlatformText(QtText()); }

void TextEditControl::SetWindowText(std::string_view text)
{
    QString newText = FromPlatformText(text);
    if (HasStyle(Style::UpperCase))
        newText = newText.toUpper();
    if (newText == QtText())
        return;
    writing_ = true;
    setPlainText(newText);
    writing_ = false;
    RaiseChange();
}

bool TextEditControl::RaisesChange() const { return !richEdit_ || (eventMask_ & ENM_CHANGE) != 0; }

// Walks the text adding up platform lengths. In "ab\ncd" position 4 gives index 3, the "c";
// position 3, in the middle of the line break, gives index 2, before it. A position past the end
// gives the end.
int TextEditControl::QtPosition(int platformPosition) const
{
    const QString text = QtText();
    int counted = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int cost = text[i] == QLatin1Char('\n') ? 2 : 1;
        if (counted + cost > platformPosition)
            return static_cast<int>(i);
        counted += cost;
    }
    return static_cast<int>(text.size());
}

void TextEditControl::SetSel(int start, int end)
{
    QTextCursor cursor = textCursor();
    if (start < 0) {
        // The cursor stays where it is; only the selection goes.
        cursor.clearSelection();
    } else {
        const int length = static_cast<int>(QtText().size());
        cursor.setPosition(QtPosition(start));
        // KeepAnchor leaves the anchor at the start, so the move to the end selects the range
        // between.
        cursor.setPosition(end < 0 ? length : QtPosition(end), QTextCursor::KeepAnchor);
    }
    // textCursor() returned a copy, so the edit changes only with this call.
    setTextCursor(cursor);
}

void TextEditControl::keyPressEvent(QKeyEvent *event)
{
    if (IsReturn(event)) {
        if (isReadOnly()) {
            event->accept(); // nothing happens
        } else if (HasStyle(Style::WantReturn)) {
            // The break needs room for two characters under the limit; otherwise the key is
            // swallowed without effect.
            if (!FilterInsertion(QStringLiteral("\n"), true, PlatformLength(), SelectedPlatformLength()).isEmpty()) {
                InsertAtCursor(QStringLiteral("\n"));
            }
            event->accept();
        } else {
            event->ignore(); // the dialog's default button
        }
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    if (TypesText(event) && !isReadOnly()) {
        DeliverTyped(event, FilterInsertion(event->text(), true, PlatformLength(), SelectedPlatformLength()),
                     [this](QKeyEvent *key) { QPlainTextEdit::keyPressEvent(key); });
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextEditControl::inputMethodEvent(QInputMethodEvent *event)
{
    if (event->commitString().isEmpty() || isReadOnly()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent changed(event->preeditString(), event->attributes());
    changed.setCommitString(FilterInsertion(event->commitString(), true, PlatformLength(), SelectedPlatformLength()),
                            event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&changed);
}

// Text is the only content taken, whatever else the clipboard or a drag offers.
bool TextEditControl::canInsertFromMimeData(const QMimeData *source) const { return source->hasText(); }

// Qt brings both pastes and drops through here, so one filter covers them.
void TextEditControl::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source->hasText())
        return;
    const QString pasted = FilterInsertion(source->text(), false, PlatformLength(), SelectedPlatformLength());
    // insertText() with an empty text would still remove the selection.
    if (pasted.isEmpty())
        return;
    InsertAtCursor(pasted);
}

void TextEditControl::InsertAtCursor(const QString &text)
{
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace dlg
