// AccessibleControls.cpp: the accessible interfaces of the dialog window, the
// check box and the up-down control.
#include "platform/dialogs/AccessibleControls.h"

#include <QAccessibleWidget>
#include <QMetaObject>
#include <algorithm>
#include <utility>

#include "platform/dialogs/ButtonControls.h"
#include "platform/dialogs/DialogWindow.h"
#include "platform/dialogs/UpDownControl.h"

namespace dlg {

namespace {

// An action answers its caller at once and acts after, from the event loop,
// as Qt's own buttons do (their Press animates a click): a handler that
// raises a prompt would otherwise keep a screen reader waiting on the bus
// until the prompt is dismissed. Dropped if the control is gone by then.
template <typename Act>
void ActLater(QWidget *control, Act act)
{
    QMetaObject::invokeMethod(control, std::move(act), Qt::QueuedConnection);
}

// Qt's check box interface reports only the square and the caption it
// paints as the box's area, and toggles without a click, so no BN_CLICKED
// followed. This one spans the widget, which is the template rectangle, and
// its Toggle is a click.
class AccessibleCheckBox : public QAccessibleWidget {
public:
    explicit AccessibleCheckBox(CheckBoxControl *box) : QAccessibleWidget(box, QAccessible::CheckBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && Box()->accessibleName().isEmpty()) {
            QString caption = Box()->text();
            return caption.remove(QLatin1Char('&'));
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = Box()->checkState() == Qt::Checked;
        state.checkStateMixed = Box()->checkState() == Qt::PartiallyChecked;
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (Box()->isEnabled())
            names << toggleAction();
        return names << QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (name == toggleAction())
            ActLater(Box(), [box = Box()] { box->click(); }); // does nothing while the box is disabled
        else
            QAccessibleWidget::doAction(name);
    }

private:
    CheckBoxControl *Box() const { return static_cast<CheckBoxControl *>(widget()); }
};

// The platform presents an up-down control as a spin button whose value is
// its position. Every change goes through the control, which writes the
// buddy's text: the buddy raises EN_CHANGE as for a click on an arrow.
class AccessibleUpDown : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleUpDown(UpDownControl *upDown) : QAccessibleWidget(upDown, QAccessible::SpinBox) {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (UpDown()->isEnabled())
            names << increaseAction() << decreaseAction();
        return names << QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (name == increaseAction() || name == decreaseAction()) {
            const int step = name == increaseAction() ? 1 : -1;
            ActLater(UpDown(), [upDown = UpDown(), step] {
                if (upDown->isEnabled())
                    upDown->Step(step);
            });
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

    QVariant currentValue() const override { return UpDown()->GetPos(); }
    void setCurrentValue(const QVariant &value) override
    {
        bool ok = false;
        const double wanted = value.toDouble(&ok);
        if (!ok)
            return;
        // setPosition clamps to the range; the double is bounded first so
        // that its conversion to int is defined. The buddy's change may
        // raise a prompt: set after answering, as an action.
        const int position = static_cast<int>(std::clamp(wanted, -2147483648.0, 2147483647.0));
        ActLater(UpDown(), [upDown = UpDown(), position] {
            if (upDown->isEnabled())
                upDown->SetPos(position);
        });
    }
    QVariant maximumValue() const override { return std::max(UpDown()->Lower(), UpDown()->Upper()); }
    QVariant minimumValue() const override { return std::min(UpDown()->Lower(), UpDown()->Upper()); }
    QVariant minimumStepSize() const override { return 1; }

private:
    UpDownControl *UpDown() const { return static_cast<UpDownControl *>(widget()); }
};

QAccessibleInterface *Factory(const QString &, QObject *object)
{
    // The controls declare no meta-object of their own: the widget itself
    // says what it is, whatever class name Qt asks about.
    if (!object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (auto *window = dynamic_cast<DialogWindow *>(widget))
        return new QAccessibleWidget(window, QAccessible::Dialog);
    if (auto *box = dynamic_cast<CheckBoxControl *>(widget))
        return new AccessibleCheckBox(box);
    if (auto *upDown = dynamic_cast<UpDownControl *>(widget))
        return new AccessibleUpDown(upDown);
    return nullptr;
}

} // namespace

void RenewAccessibleInterface(QWidget *control)
{
    if (dynamic_cast<CheckBoxControl *>(control) == nullptr && dynamic_cast<UpDownControl *>(control) == nullptr)
        return;
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(control);
    if (made != nullptr && dynamic_cast<AccessibleCheckBox *>(made) == nullptr &&
        dynamic_cast<AccessibleUpDown *>(made) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made)); // the next query makes ours
}

void InstallAccessibleControls()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

} // namespace dlg
