// DialogWindow.cpp: the dialog's top-level window.
#include "platform/dialogs/DialogWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QWindow>

#include "platform/dialogs/AccessibleControls.h"
#include "platform/dialogs/ButtonControls.h"
#include "platform/dialogs/ControlFactory.h"
#include "platform/dialogs/Dialog.h"

namespace dlg {

namespace {

// Builds the Qt window of a Dialog from its template and passes what the user does in it back to
// that dialog. The constructor fixes font, units and size before Build creates the controls;
// controls_ keeps them in template order, which the tab chain and the searches for a first tab
// stop or default button follow. Control events, Enter, Escape and the close box end in
// Dialog::Notify, with dispatchDepth_ raised around the call. That lets a handler destroy its own
// window: Dialog::DestroyWindow then postpones the deletion.
Qt::WindowFlags FrameFlags(const DialogTemplate &tmpl)
{
    // Explicit flags: a caption, the system menu with its close box, a
    // minimize box when the template asks for one, never a maximize box.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (tmpl.frame & FrameStyle::MinimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

} // namespace

DialogWindow::DialogWindow(Dialog &dialog, QWidget *owner, bool modal) : QWidget(nullptr), dialog_(&dialog)
{
    InstallAccessibleControls();
    const DialogTemplate &tmpl = dialog.Template();
    setWindowFlags(FrameFlags(tmpl));
    setWindowTitle(QString::fromUtf8(tmpl.caption));
    setFont(DialogFont(tmpl.fontFamily, tmpl.pointSize));
    // Measured from the font set just above, so the order matters. With base units 6 by 13, a
    // template of 200 by 100 units becomes 300 by 163 pixels (162.5 rounded up).
    units_ = DialogUnits::Of(font());
    const QRect frame = units_.ToPixels(tmpl.x, tmpl.y, tmpl.w, tmpl.h);
    setFixedSize(frame.size());
    clientEdge_ = (tmpl.frame & FrameStyle::ClientEdge) != 0;
    if (owner != nullptr) {
        // Owned, not parented: the owner's window system window becomes the
        // transient parent, and Qt's widget tree stays separate.
        winId();
        // The winId() call above creates the native window; without it windowHandle() could still
        // be null here.
        if (QWindow *ownerWindow = owner->window()->windowHandle())
            windowHandle()->setTransientParent(ownerWindow);
        // The template position counts from the owner's client area; without an owner it is not
        // applied.
        move(owner->window()->geometry().topLeft() + frame.topLeft());
    }
    if (modal)
        setWindowModality(Qt::ApplicationModal);
    Build();
}

DialogWindow::~DialogWindow()
{
    // The controls go while this window is still whole, and tell nobody.
    dialog_ = nullptr;
    controls_.clear();
    // Deleted here and not left to the QWidget destructor, which runs only after this class's
    // members are gone. controls_ is emptied first, so a lookup during the deletion finds no dying
    // control.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

void DialogWindow::Build()
{
    Control *previous = nullptr;
    QWidget *previousFocusable = nullptr;
    for (const ControlSpec &row : dialog_->Template().controls) {
        Control *control = CreateControl(*this, row, previous);
        controls_.push_back(control);
        previous = control;
        QWidget *widget = control->Widget();
        if (widget->focusPolicy() != Qt::NoFocus) {
            // Links each focusable widget to the one before it, stepping over those that take no
            // focus: for edit, label, edit the chain joins the two edits.
            if (previousFocusable != nullptr)
                QWidget::setTabOrder(previousFocusable, widget);
            previousFocusable = widget;
        }
    }
}

Control *DialogWindow::GetControl(int id) const
{
    // The first match in template order wins when several controls share an ID.
    for (Control *control : controls_) {
        if (control->Id() == id)
            return control;
    }
    return nullptr;
}

void DialogWindow::ControlNotification(int id, Notification code)
{
    // Exchange routines write into the controls, and the change events this raises must not reach
    // the handlers.
    if (dialog_ == nullptr || dialog_->IsExchanging())
        return;
    // A counter and not a flag, since a handler that runs its own event loop can let another
    // notification in.
    ++dispatchDepth_;
    dialog_->Notify(id, code);
    --dispatchDepth_;
}

// Takes commands that come from a key or the close box; unlike ControlNotification it does not
// test for a running exchange.
void DialogWindow::Command(int id)
{
    if (dialog_ == nullptr)
        return;
    ++dispatchDepth_;
    dialog_->Notify(id, Notification::BN_CLICKED);
    // Still touches this object after the handler, so the window must not be deleted while Notify
    // runs.
    --dispatchDepth_;
}

void DialogWindow::FocusFirstTabStop()
{
    for (Control *control : controls_) {
        QWidget *widget = control->Widget();
        // isVisibleTo ignores whether the window itself is shown yet. If no control qualifies, the
        // focus stays where it was.
        if (control->HasStyle(Style::TabStop) && widget->isEnabled() && widget->isVisibleTo(this) &&
            widget->focusPolicy() != Qt::NoFocus) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void DialogWindow::PressDefaultButton()
{
    // The template's default push button, else the control with ID IDOK.
    Control *target = nullptr;
    for (Control *control : controls_) {
        if (dynamic_cast<PushButtonControl *>(control) != nullptr &&
            static_cast<PushButtonControl *>(control)->isDefault()) {
            target = control;
            break;
        }
    }
    if (target == nullptr)
        target = GetControl(IDOK);
    if (target == nullptr) {
        // A template without an IDOK control still gets the OK command from Enter.
        Command(IDOK);
        return;
    }
    // A disabled button, or a target that is no push button, makes Enter do nothing.
    auto *button = dynamic_cast<QPushButton *>(target->Widget());
    if (button != nullptr && button->isEnabled())
        button->click();
}

void DialogWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Holding Enter down presses the button once; the repeats are still accepted below, so
        // they go no further.
        if (!event->isAutoRepeat())
            PressDefaultButton();
        break;
    case Qt::Key_Escape:
        Command(IDCANCEL);
        break;
    case Qt::Key_F1:
        if (dialog_ != nullptr)
            dialog_->Help();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DialogWindow::closeEvent(QCloseEvent *event)
{
    // The close box is Cancel; the window itself closes only when the dialog
    // destroys it.
    event->ignore();
    // Keeps a second close event, arriving while the Cancel handler still runs, from starting
    // Cancel again.
    if (!closing_) {
        closing_ = true;
        Command(IDCANCEL);
        closing_ = false;
    }
}

void DialogWindow::paintEvent(QPaintEvent *)
{
    if (!clientEdge_)
        return;
    // The sunken edge around the client area.
    QPainter painter(this);
    QStyleOptionFrame option;
    // Comes first because it fills in the rectangle and state that the next lines replace or
    // extend.
    option.initFrom(this);
    option.rect = rect();
    option.lineWidth = 2;
    option.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, this);
}

} // namespace dlg
