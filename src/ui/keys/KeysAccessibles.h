#pragma once

#include <QAccessibleValueInterface>

#include "ui/base/VXAccessible.h"

namespace korvane {

class KeyWheelView;

// A key selector wheel for a screen reader: a spin button named for what it sets ("Groove",
// "Block type"), its value the entry it rests on, with the entry's label ("B", "FILL 1") as the
// value's text. Setting the value turns the wheel there and applies it to the selected block,
// as a turn by hand does; a locked wheel is read-only. The strip's repeated buttons are not
// listed. Main thread only.
class KeyWheelAccessible : public VXViewAccessible, public QAccessibleValueInterface {
  public:
    explicit KeyWheelAccessible(KeyWheelView* wheel);
    void* interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

  private:
    KeyWheelView* wheel() const;
};

// The key selector's interfaces by class name; null for other classes. thread: main
QAccessibleInterface* keysAccessibleFactory(const QString& className, QObject* object);

}  // namespace korvane
