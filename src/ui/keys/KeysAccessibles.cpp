/*
 * Presents a key wheel to assistive tools as a spin box carrying a value interface. Reads come
 * from the value the wheel rests on or is turning to, and from that value's label. Writes and the
 * increase and decrease actions go through chooseValue and goToNext, so they behave like a turn by
 * hand and are refused the same way when the wheel is locked. The factory makes one interface for
 * each KeyWheelView it is asked about.
 */
#include "ui/keys/KeysAccessibles.h"

#include "ui/keys/KeyWheelView.h"

namespace korvane {

KeyWheelAccessible::KeyWheelAccessible(KeyWheelView* wheel)
    : VXViewAccessible(wheel, QAccessible::SpinBox) {}

KeyWheelView* KeyWheelAccessible::wheel() const { return static_cast<KeyWheelView*>(widget()); }

void* KeyWheelAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast through the value-interface base gives the right pointer for that base of the
    // multiply inherited object.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return VXViewAccessible::interface_cast(type);
}

QString KeyWheelAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) return wheel()->labelOf(wheel()->restingValue());
    return VXViewAccessible::text(t);
}

QAccessible::State KeyWheelAccessible::state() const {
    QAccessible::State s = VXViewAccessible::state();
    // A locked wheel is read-only here, and chooseValue and goToNext also ignore input while it is
    // locked.
    if (!wheel()->isUserInteractionEnabled()) s.readOnly = true;
    return s;
}

QVariant KeyWheelAccessible::currentValue() const { return wheel()->restingValue(); }

void KeyWheelAccessible::setCurrentValue(const QVariant& value) {
    wheel()->chooseValue(value.toInt());
}

QVariant KeyWheelAccessible::maximumValue() const {
    // Entries are ascending, so the first and last give the range; an empty wheel reports 0 for
    // both.
    return wheel()->entries().empty() ? 0 : wheel()->entries().back().first;
}

QVariant KeyWheelAccessible::minimumValue() const {
    return wheel()->entries().empty() ? 0 : wheel()->entries().front().first;
}

QStringList KeyWheelAccessible::actionNames() const {
    return {QAccessibleActionInterface::increaseAction(),
            QAccessibleActionInterface::decreaseAction()};
}

void KeyWheelAccessible::doAction(const QString& name) {
    // Increase steps right and decrease steps left, each as a settle that reports. Any other name
    // does nothing.
    if (name == QAccessibleActionInterface::increaseAction()) wheel()->goToNext(+1);
    if (name == QAccessibleActionInterface::decreaseAction()) wheel()->goToNext(-1);
}

QStringList KeyWheelAccessible::keyBindingsForAction(const QString& name) const {
    if (name == QAccessibleActionInterface::increaseAction()) return {QStringLiteral("Down")};
    if (name == QAccessibleActionInterface::decreaseAction()) return {QStringLiteral("Up")};
    return {};
}

// Qt's accessibility cache owns what a factory returns.
QAccessibleInterface* keysAccessibleFactory(const QString& className, QObject* object) {
    // Matches the class's full meta-object name, namespace included.
    if (className == QLatin1String("korvane::KeyWheelView"))
        return new KeyWheelAccessible(static_cast<KeyWheelView*>(object));
    return nullptr;
}

}  // namespace korvane
