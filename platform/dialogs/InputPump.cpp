// InputPump.cpp: holding a dialog's user input in a queue and handing it
// out one event per pump.
#include "platform/dialogs/InputPump.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <memory>
#include <vector>

#include "platform/dialogs/Dialog.h"

namespace dlg {

namespace {

bool IsHeldType(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

struct HeldEvent {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
    // A key press comes with the shortcut override that Qt sends before it
    // (a combo list closes on Escape or Enter there): both go together.
    std::unique_ptr<QEvent> shortcutOverride;
};

class InputQueue : public QObject {
public:
    explicit InputQueue(QWidget *window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }
    ~InputQueue() override
    {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeEventFilter(this);
    }

    std::size_t size() const { return held_.size(); }

    bool deliverOne()
    {
        while (!held_.empty()) {
            HeldEvent next = std::move(held_.front());
            held_.pop_front();
            if (next.receiver.isNull())
                continue; // its widget is gone
            delivering_ = true;
            if (next.shortcutOverride)
                QCoreApplication::sendEvent(next.receiver.data(), next.shortcutOverride.get());
            if (!next.receiver.isNull())
                QCoreApplication::sendEvent(next.receiver.data(), next.event.get());
            delivering_ = false;
            return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (delivering_ || !isForHeldWindow(receiver))
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Accepted, so that no shortcut fires now and the key press follows.
            event->accept();
            override_.reset(event->clone());
            overrideReceiver_ = receiver;
            return true;
        }
        if (!IsHeldType(event->type()))
            return false;
        HeldEvent held{receiver, std::unique_ptr<QEvent>(event->clone()), nullptr};
        if (event->type() == QEvent::KeyPress && overrideReceiver_ == receiver)
            held.shortcutOverride = std::move(override_);
        override_.reset();
        overrideReceiver_ = nullptr;
        held_.push_back(std::move(held));
        return true;
    }

private:
    // The held dialog's window or a popup of it (a combo box's list); other
    // windows, among them the modal prompts and file dialogs, are not held.
    bool isForHeldWindow(QObject *receiver) const
    {
        if (window_.isNull() || !receiver->isWidgetType())
            return false;
        QWidget *top = static_cast<QWidget *>(receiver)->window();
        if (top == window_)
            return true;
        return top->windowType() == Qt::Popup && top->parentWidget() != nullptr &&
               top->parentWidget()->window() == window_;
    }

    QPointer<QWidget> window_;
    std::deque<HeldEvent> held_;
    std::unique_ptr<QEvent> override_; // waits for its key press
    QObject *overrideReceiver_ = nullptr;
    bool delivering_ = false;
};

// Holds nest: the innermost one is in force.
std::vector<std::unique_ptr<InputQueue>> g_queues;

} // namespace

InputHold::InputHold(Dialog &dialog)
{
    g_queues.push_back(std::make_unique<InputQueue>(dialog.Window()));
}

InputHold::~InputHold()
{
    g_queues.pop_back();
}

bool PumpOneInputEvent()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !g_queues.empty() && g_queues.back()->deliverOne();
}

std::size_t HeldInputEvents()
{
    return g_queues.empty() ? 0 : g_queues.back()->size();
}

} // namespace dlg
