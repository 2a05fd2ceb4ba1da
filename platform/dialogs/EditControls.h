// EditControls.h: single-line edits (QLineEdit), multi-line edits and the
// rich edit (QPlainTextEdit: plain text, no line wrap, Tab moves the focus).
//
// - Text goes in and out with CR LF line ends; a line end counts as two
//   characters against the limit.
// - The limit (LimitText, DDV_MaxChars) applies to what the user types,
//   pastes or drops: an insertion is cut to what fits. A program's text
//   write is not limited, as on the platform.
// - Digits only filters typed characters, not pasted text. Upper case turns
//   letters into capitals however they arrive.
// - EN_CHANGE on every change of the text (the rich edit only while its
//   event mask has ENM_CHANGE); a program's write raises it once.
#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/dialogs/Control.h"

namespace dlg {

class EditControl : public Control {
public:
    EditControl(DialogWindow &window, const ControlSpec &row);
    // Characters the user can enter (line ends count two); 0 or less: no limit.
    void LimitText(int chars) { limit_ = chars > 0 ? chars : 0; }

protected:
    // What an insertion of `text` in place of `selectedLength` characters of
    // a text of `currentLength` characters becomes (empty: nothing to insert).
    QString FilterInsertion(QString text, bool typed, int currentLength, int selectedLength) const;
    void TextChangedByQt() const;
    virtual bool RaisesChange() const { return true; }

    bool writing_ = false; // a program write runs: it raises EN_CHANGE itself
    void RaiseChange() const;

private:
    int limit_ = 0;
};

class LineEditControl : public QLineEdit, public EditControl {
public:
    LineEditControl(DialogWindow &window, const ControlSpec &row);
    QWidget *Widget() override { return this; }
    CString GetWindowText() const override;
    void SetWindowText(std::string_view text) override;
    void SelectAllText() override { selectAll(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void PasteFrom(QClipboard::Mode mode);
};

class TextEditControl : public QPlainTextEdit, public EditControl {
public:
    TextEditControl(DialogWindow &window, const ControlSpec &row);
    QWidget *Widget() override { return this; }
    CString GetWindowText() const override;
    void SetWindowText(std::string_view text) override;
    void SelectAllText() override { selectAll(); }

    DWORD GetEventMask() const { return eventMask_; }
    void SetEventMask(DWORD mask) { eventMask_ = mask; }
    // Selects [start, end) counted with line ends as two; end -1: to the end;
    // start -1: no selection.
    void SetSel(int start, int end);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    bool RaisesChange() const override;

private:
    QString QtText() const;
    int PlatformLength() const;
    int SelectedPlatformLength() const;
    int QtPosition(int platformPosition) const;
    void InsertAtCursor(const QString &text);

    bool richEdit_;
    DWORD eventMask_ = 0;
};

} // namespace dlg
