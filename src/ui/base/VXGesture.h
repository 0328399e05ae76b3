#pragma once

#include <QPointF>
#include <QtGlobal>

namespace korvane {

enum class VXGestureKind { Tap, DoubleTap, LongPress, Pan, Pinch };

// Tap and double tap arrive once, as Ended. Long press, pan and pinch go Began, Changed…,
// then Ended or Cancelled.
enum class VXGestureState { Began, Changed, Ended, Cancelled };

// One report of a recognised gesture, in the coordinates of the view it is attached to.
struct VXGesture {
    VXGestureKind kind = VXGestureKind::Tap;
    VXGestureState state = VXGestureState::Ended;
    QPointF location;     // where the touch (or the centre of two) is now
    QPointF translation;  // pan: movement since it began or since the last setTranslation
    qreal scale = 1.0;    // pinch: distance now / distance when it began
    int touchCount = 1;
};

// The raw input the recognisers read: the points down now (touch or mouse), in view points.
enum class VXPointerPhase { Began, Moved, Ended, Cancelled };

struct VXPointerEvent {
    VXPointerPhase phase = VXPointerPhase::Began;
    QList<QPointF> points;  // active points; empty once the last one lifted
    QPointF releasedAt;     // Ended: where the last lifted point was
    bool fromMouse = false;
    // Where the view's origin was in its window when the event arrived: gestures measure
    // travel in the window, so a view that moves under the finger (a knob, a dragged block)
    // still follows it exactly.
    QPointF viewOrigin;
};

}  // namespace korvane
