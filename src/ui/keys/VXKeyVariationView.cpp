/*
 * Supplies the variation wheel's three entries, values 0 to 2 labelled through the variation
 * mapper. Each value the wheel settles on is forwarded to the delegate, if one is set.
 */
#include "ui/keys/VXKeyVariationView.h"

#include "model/VXKeyVariationMapper.h"
#include "ui/keys/VXKeyVariationViewDelegate.h"

namespace korvane {
namespace {

KeyWheelView::Entries variations() {
    KeyWheelView::Entries entries;
    for (int v = 0; v < 3; ++v) {
        // A variation the mapper has no name for gets an empty label rather than being left out.
        entries.emplace_back(
            v, QString::fromStdString(VXKeyVariationMapper::keyVariationToString(v).value_or("")));
    }
    return entries;
}

}  // namespace

VXKeyVariationView::VXKeyVariationView(QSizeF size, QWidget* parent)
    : KeyWheelView(size, variations(), parent) {
    setObjectName(QStringLiteral("keyVariationView"));
    setAccessibleName(tr("Groove"));
    setToolTip(tr("Groove of the selected block (Up / Down)"));
}

void VXKeyVariationView::report(int value) {
    if (m_delegate) m_delegate->keyVariationViewDidSelectKeyVariation(*this, value);
}

}  // namespace korvane
