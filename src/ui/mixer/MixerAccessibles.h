#pragma once

#include <QAccessibleValueInterface>

#include "ui/base/VXAccessible.h"

namespace korvane {

class VXMixSlider;

// A channel strip for a screen reader: a slider named "Drums level", its value the fader's
// level in per cent; setting the value moves the fader as a hand does. Its mute and solo
// toggles are its children; the meter, knob and veil are drawing only. Main thread only.
class MixSliderAccessible : public VXViewAccessible, public QAccessibleValueInterface {
  public:
    explicit MixSliderAccessible(VXMixSlider* slider);
    void* interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

  private:
    VXMixSlider* slider() const;
};

// The mixer's interfaces by class name; null for other classes. thread: main
QAccessibleInterface* mixerAccessibleFactory(const QString& className, QObject* object);

}  // namespace korvane
