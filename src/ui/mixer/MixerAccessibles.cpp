/*
 * Presents a VXMixSlider to Qt's accessibility layer as a slider whose value is the fader level in
 * whole per cent, from 0 to 100. The strip's mute and solo buttons are its children 0 and 1.
 * Reading the value goes to the slider's volumeLevel; writing goes through moveFader, so the
 * delegate hears it as a move by hand.
 */
#include "ui/mixer/MixerAccessibles.h"

#include <algorithm>
#include <cmath>

#include "ui/base/VXButton.h"
#include "ui/mixer/VXMixSlider.h"

namespace korvane {

MixSliderAccessible::MixSliderAccessible(VXMixSlider* slider)
    : VXViewAccessible(slider, QAccessible::Slider) {}

VXMixSlider* MixSliderAccessible::slider() const { return static_cast<VXMixSlider*>(widget()); }

void* MixSliderAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return VXViewAccessible::interface_cast(type);
}

int MixSliderAccessible::childCount() const { return 2; }

// The children have a fixed order, mute then solo, and indexOfChild below gives the same two
// indices back.
QAccessibleInterface* MixSliderAccessible::child(int index) const {
    if (index == 0) return QAccessible::queryAccessibleInterface(slider()->muteButton());
    if (index == 1) return QAccessible::queryAccessibleInterface(slider()->soloButton());
    return nullptr;
}

int MixSliderAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) return -1;
    if (child->object() == slider()->muteButton()) return 0;
    if (child->object() == slider()->soloButton()) return 1;
    return -1;
}

QString MixSliderAccessible::text(QAccessible::Text t) const {
    // Rounded to a whole per cent: a level of 0.375 reads "38 %".
    if (t == QAccessible::Value)
        return QStringLiteral("%1 %").arg(std::lround(slider()->volumeLevel() * 100));
    return VXViewAccessible::text(t);
}

QAccessible::State MixSliderAccessible::state() const {
    QAccessible::State s = VXViewAccessible::state();
    // Follows the strip's own enabled flag, so a strip under its veil reads as disabled.
    if (!slider()->isEnabled()) s.disabled = true;
    return s;
}

QVariant MixSliderAccessible::currentValue() const {
    return static_cast<int>(std::lround(slider()->volumeLevel() * 100));
}

void MixSliderAccessible::setCurrentValue(const QVariant& value) {
    // Clamped before scaling, so a value of 150 moves the fader to 1.0. moveFader does nothing
    // while the strip is disabled.
    slider()->moveFader(std::clamp(value.toDouble(), 0.0, 100.0) / 100.0);
}

// Qt's accessibility cache owns what a factory returns.
QAccessibleInterface* mixerAccessibleFactory(const QString& className, QObject* object) {
    // Qt asks by the meta-object's class name, which includes the namespace.
    if (className == QLatin1String("korvane::VXMixSlider"))
        return new MixSliderAccessible(static_cast<VXMixSlider*>(object));
    return nullptr;
}

}  // namespace korvane
