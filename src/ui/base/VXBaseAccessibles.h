#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>

#include "ui/base/VXAccessible.h"

namespace korvane {

class VXAlertView;
class VXButton;
class VXLabel;

// A button: named by its accessible name, its title or its tooltip; "press" taps it; a toggle
// button (setToggle) shows its selection as checked; one with a value is a slider.
// Main thread only.
class VXButtonAccessible : public VXViewAccessible, public QAccessibleValueInterface {
  public:
    explicit VXButtonAccessible(VXButton* button);
    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override { return 1; }

  private:
    VXButton* button() const;
};

// A label: static text, its text as its name. Main thread only.
class VXLabelAccessible : public VXViewAccessible {
  public:
    explicit VXLabelAccessible(VXLabel* label);
    QString text(QAccessible::Text t) const override;
};

// An alert: a dialog named by its title, its message as the description, its buttons inside.
// Main thread only.
class VXAlertAccessible : public VXViewAccessible {
  public:
    explicit VXAlertAccessible(VXAlertView* alert);
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
};

// The widget base's interfaces by class name; null for other classes. thread: main
QAccessibleInterface* baseAccessibleFactory(const QString& className, QObject* object);
// Makes the widget base's interfaces known to Qt; safe to call more than once. thread: main
void installBaseAccessibility();

}  // namespace korvane
