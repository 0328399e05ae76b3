/*
 * Supplies Qt accessibility interfaces for the widget base. A factory matched on the qualified
 * class name builds a button, label, alert, notification or plain view interface. Each one wraps
 * its widget through VXViewAccessible and reads the widget back with widget(). When the button
 * carries a Value, its interface also serves as a value interface: a screen reader then sees a
 * slider, and reading or setting that slider goes through the Value's callbacks.
 */
#include "ui/base/VXBaseAccessibles.h"

#include "ui/base/VXAlertView.h"
#include "ui/base/VXAnnouncer.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXNotificationView.h"

namespace korvane {

VXButtonAccessible::VXButtonAccessible(VXButton* button)
    : VXViewAccessible(button, QAccessible::Button) {}

// The static_cast holds because the factory builds this interface only for objects named
// korvane::VXButton.
VXButton* VXButtonAccessible::button() const { return static_cast<VXButton*>(widget()); }

void* VXButtonAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The value interface is offered only while a Value is set; null keeps plain buttons from
    // looking like sliders.
    if (type == QAccessible::ValueInterface)
        return button()->value() ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
    return VXViewAccessible::interface_cast(type);
}

QAccessible::Role VXButtonAccessible::role() const {
    return button()->value() ? QAccessible::Slider : QAccessible::Button;
}

QVariant VXButtonAccessible::currentValue() const {
    // Without a Value, current, minimum and maximum all report 0.
    return button()->value() ? button()->value()->current() : 0;
}

void VXButtonAccessible::setCurrentValue(const QVariant& value) {
    // A button that cannot take a touch now ignores a reader's set, following the same rule as
    // doAction and the Return key.
    if (button()->value() && button()->receivesTouches()) button()->value()->set(value.toInt());
}

QVariant VXButtonAccessible::maximumValue() const {
    return button()->value() ? button()->value()->maximum() : 0;
}

QVariant VXButtonAccessible::minimumValue() const {
    return button()->value() ? button()->value()->minimum() : 0;
}

QString VXButtonAccessible::text(QAccessible::Text t) const {
    switch (t) {
        case QAccessible::Name:
            // The name is chosen in this order: the explicit accessible name, then the normal
            // title, then the tooltip passed through withoutKeyHint.
            if (!button()->accessibleName().isEmpty()) return button()->accessibleName();
            if (!button()->title().isEmpty()) return button()->title();
            return withoutKeyHint(button()->toolTip());
        case QAccessible::Description:
            // The description keeps the whole tooltip, including the key in brackets.
            return button()->toolTip();
        case QAccessible::Accelerator:
            return button()->helpKey();
        default:
            return VXViewAccessible::text(t);
    }
}

QAccessible::State VXButtonAccessible::state() const {
    QAccessible::State s = VXViewAccessible::state();
    // Marked disabled only while visible, so a hidden button keeps the base state.
    if (!button()->receivesTouches() && button()->isVisible()) s.disabled = true;
    if (button()->isToggle()) {
        s.checkable = true;
        s.checked = button()->isSelected();
    }
    // A press held by a finger or the mouse shows as pressed.
    if (button()->isHighlighted()) s.pressed = true;
    return s;
}

QStringList VXButtonAccessible::actionNames() const {
    return {QAccessibleActionInterface::pressAction()};
}

void VXButtonAccessible::doAction(const QString& name) {
    // The action taps only a button that receives touches, and otherwise does nothing.
    if (name == QAccessibleActionInterface::pressAction() && button()->receivesTouches())
        button()->sendTap();
}

QStringList VXButtonAccessible::keyBindingsForAction(const QString& name) const {
    if (name == QAccessibleActionInterface::pressAction() && !button()->helpKey().isEmpty())
        return {button()->helpKey()};
    return {};
}

VXLabelAccessible::VXLabelAccessible(VXLabel* label)
    : VXViewAccessible(label, QAccessible::StaticText) {}

QString VXLabelAccessible::text(QAccessible::Text t) const {
    // An explicit accessible name wins; otherwise the label reads its shown text.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return static_cast<VXLabel*>(widget())->text();
    return VXViewAccessible::text(t);
}

VXAlertAccessible::VXAlertAccessible(VXAlertView* alert)
    : VXViewAccessible(alert, QAccessible::Dialog) {}

QString VXAlertAccessible::text(QAccessible::Text t) const {
    const auto* alert = static_cast<const VXAlertView*>(widget());
    if (t == QAccessible::Name) return alert->title();
    if (t == QAccessible::Description) return alert->message();
    return VXViewAccessible::text(t);
}

QAccessible::State VXAlertAccessible::state() const {
    QAccessible::State s = VXViewAccessible::state();
    // Always reported as modal, on top of the base state.
    s.modal = true;
    return s;
}

// Qt's accessibility cache owns what a factory returns.
QAccessibleInterface* baseAccessibleFactory(const QString& className, QObject* object) {
    // Matched on the full qualified class name, so the namespace prefix is required.
    if (className == QLatin1String("korvane::VXButton"))
        return new VXButtonAccessible(static_cast<VXButton*>(object));
    if (className == QLatin1String("korvane::VXLabel"))
        return new VXLabelAccessible(static_cast<VXLabel*>(object));
    if (className == QLatin1String("korvane::VXAlertView"))
        return new VXAlertAccessible(static_cast<VXAlertView*>(object));
    // The notification view and the announcer share the plain interface with the Notification
    // role.
    if (className == QLatin1String("korvane::VXNotificationView") ||
        className == QLatin1String("korvane::VXAnnouncer"))
        return new VXViewAccessible(static_cast<QWidget*>(object), QAccessible::Notification);
    if (className == QLatin1String("korvane::VXView"))
        return new VXViewAccessible(static_cast<QWidget*>(object));
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

void installBaseAccessibility() { QAccessible::installFactory(baseAccessibleFactory); }

}  // namespace korvane
