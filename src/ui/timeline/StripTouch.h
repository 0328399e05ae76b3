#pragma once

#include <QWidget>

#include "ui/base/VXGesture.h"
#include "ui/timeline/VXTrackScrollView.h"

namespace korvane {

// Offers a touch on a view inside the strip to the strip first, so a finger sliding over a
// block or a bar label scrolls; true while the strip is dragging. Main thread only.
inline bool offerTouchToStrip(QWidget* view, const VXPointerEvent& event) {
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
        if (auto* strip = qobject_cast<VXTrackScrollView*>(w))
            return strip->trackChildPointer(view, event);
    }
    return false;
}

}  // namespace korvane
