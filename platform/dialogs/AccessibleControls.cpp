// AccessibleControls.cpp: the accessible interfaces of the dialog window, the
// check box and the up-down control.
#include "platform/dialogs/AccessibleControls.h"

#include <QAccessibleWidget>
#include <algorithm>

#include "platform/dialogs/ButtonControls.h"
#include "platform/dialogs/DialogWindow.h"
#include "platform/dialogs/UpDownControl.h"

namespace dlg {

namespace {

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
            Box()->click(); // does nothing while the box is disabled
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
        if (!UpDown()->isEnabled())
            return;
        if (name == increaseAction())
            UpDown()->Step(1);
        else if (name == decreaseAction())
            UpDown()->Step(-1);
        else
            QAccessibleWidget::doAction(name);
    }

    QVariant currentValue() const override { return UpDown()->GetPos(); }
    void setCurrentValue(const QVariant &value) override
    {
        bool ok = false;
        const double wanted = value.toDouble(&ok);
        if (!ok || !UpDown()->isEnabled())
            return;
        // setPosition clamps to the range; the double is bounded first so
        // that its conversion to int is defined.
        UpDown()->SetPos(static_cast<int>(std::clamp(wanted, -2147483648.0, 2147483647.0)));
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

void InstallAccessibleControls()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

} // namespace dlg
