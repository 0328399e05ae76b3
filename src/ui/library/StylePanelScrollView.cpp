/*
 * Hosts a content view and moves it up and down by a scroll offset that, unlike the list's, may
 * run past either end. A pointer drag changes the offset directly, with resistance past the ends.
 * On release, a 16 ms timer either carries a flick on with decaying speed or springs an overshoot
 * back. Wheel input and scrollTo clamp the offset instead. Every offset change goes through
 * setContentOffset, which repositions the content through placeContent and emits scrolled.
 */
#include "ui/library/StylePanelScrollView.h"

#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/base/VXAnimator.h"

namespace korvane {
namespace {

// A press must move more than this many points vertically before it counts as a drag, so small
// jitter in a tap does not scroll.
constexpr double kDragSlop = 8.0;
// Speed kept per millisecond of a flick: a flick of 2 000 points/s coasts about a screen.
constexpr double kDecelerationPerMs = 0.9975;
constexpr double kSlowestFlick = 20.0;  // points per second
constexpr int kFrameMs = 16;
// Past an end, a drag moves the content by this fraction of the finger's movement.
constexpr double kRubberBand = 0.4;
// Duration of an animated scrollTo, handed to the animator in seconds.
constexpr double kScrollSeconds = 0.3;

}  // namespace

StylePanelScrollView::StylePanelScrollView(QWidget* parent) : VXView(parent) {
    m_content = new VXView(this);
    m_content->setObjectName(QStringLiteral("stylePanels"));
    m_decelerate.setInterval(kFrameMs);
    connect(&m_decelerate, &QTimer::timeout, this, &StylePanelScrollView::decelerateStep);
    setAttribute(Qt::WA_AcceptTouchEvents);
}

void StylePanelScrollView::setContentHeight(double height) {
    m_contentHeight = height;
    placeContent();
}

double StylePanelScrollView::maximumOffset() const {
    return std::max(0.0, m_contentHeight - height());
}

// Not clamped, because drags and the spring-back both rely on offsets outside [0,
// maximumOffset()]; the equality check avoids a redundant geometry update and signal.
void StylePanelScrollView::setContentOffset(double offset) {
    if (offset == m_offset) return;
    m_offset = offset;
    placeContent();
    emit scrolled(m_offset);
}

void StylePanelScrollView::scrollTo(double top, bool animated) {
    stopDecelerating();
    // Example: content 1000 high in a 400 high view gives maximumOffset 600, so scrollTo(800)
    // animates to 600.
    const double target = std::clamp(top, 0.0, maximumOffset());
    const double from = m_offset;
    if (!animated || from == target) {
        setContentOffset(target);
        return;
    }
    // The animator sees only t; the interpolation runs from the offset captured at the call, so
    // the in-flight value is not re-read during the animation.
    VXAnimator::animate(
        m_content, kScrollSeconds, QEasingCurve::OutCubic,
        [this, from, target](double t) { setContentOffset(from + (target - from) * t); });
}

void StylePanelScrollView::scrollToVisible(double top, double bottom, bool animated) {
    if (top < m_offset) {
        scrollTo(top, animated);
    } else if (bottom > m_offset + height()) {
        scrollTo(bottom - height(), animated);
    }
}

void StylePanelScrollView::stopDecelerating() { m_decelerate.stop(); }

void StylePanelScrollView::resizeEvent(QResizeEvent* event) {
    VXView::resizeEvent(event);
    placeContent();
}

void StylePanelScrollView::placeContent() {
    // The content view sits at y = -offset and is never shorter than the view, so a short column
    // still fills it.
    const QRect target(0, static_cast<int>(std::lround(-m_offset)), width(),
                       static_cast<int>(std::ceil(std::max(m_contentHeight, double(height())))));
    if (m_content->geometry() != target) m_content->setGeometry(target);
}

bool StylePanelScrollView::trackChildPointer(QWidget* child, const VXPointerEvent& event) {
    VXPointerEvent mapped = event;
    // Child points are mapped into this view's coordinates so one drag keeps consistent y values
    // whichever widget delivers it.
    for (QPointF& p : mapped.points) p = child->mapTo(this, p);
    mapped.releasedAt = child->mapTo(this, event.releasedAt);
    const bool wasDragging = m_dragging;
    drag(mapped);
    // Also true when the drag has just ended, so the child also ignores the release that finishes
    // a drag.
    return m_dragging || wasDragging;
}

bool StylePanelScrollView::pointerEvent(const VXPointerEvent& event) {
    drag(event);
    return true;
}

void StylePanelScrollView::drag(const VXPointerEvent& event) {
    switch (event.phase) {
        case VXPointerPhase::Began:
            stopDecelerating();
            m_tracking = !event.points.isEmpty();
            m_dragging = false;
            if (m_tracking) {
                // Start and last y share the first point; later moves measure distance from the
                // start and speed from the last sample.
                m_startY = m_lastY = event.points.front().y();
                m_startOffset = m_offset;
                m_velocity = 0.0;
                m_moveClock.start();
            }
            break;
        case VXPointerPhase::Moved: {
            if (!m_tracking || event.points.isEmpty()) break;
            const double y = event.points.front().y();
            if (!m_dragging) {
                if (std::abs(y - m_startY) <= kDragSlop) break;
                m_dragging = true;
                // The start is reset where the slop is crossed, so the content does not jump by
                // the slop distance when dragging begins.
                m_startY = y;
                m_startOffset = m_offset;
            }
            double offset = m_startOffset - (y - m_startY);
            // Example: a drag to offset -50 shows -20; with maximum 600, a drag to 650 shows 620.
            if (offset < 0.0) offset *= kRubberBand;
            if (offset > maximumOffset())
                offset = maximumOffset() + (offset - maximumOffset()) * kRubberBand;
            const double ms = std::max<qint64>(1, m_moveClock.restart());
            // Finger moving up (y falling) gives a positive velocity, matching a growing offset;
            // restart() also times the next sample.
            const double v = -(y - m_lastY) / ms * 1000.0;
            // Exponential smoothing: the newest sample weighs 0.6, so one jerky event does not
            // dominate the flick.
            m_velocity = 0.6 * v + 0.4 * m_velocity;
            m_lastY = y;
            setContentOffset(offset);
            break;
        }
        case VXPointerPhase::Ended:
        case VXPointerPhase::Cancelled: {
            const bool wasDragging = m_dragging;
            m_tracking = false;
            m_dragging = false;
            if (!wasDragging) break;
            // A finger that rested before lifting does not flick.
            if (m_moveClock.elapsed() > 100) m_velocity = 0.0;
            const bool outside = m_offset < 0.0 || m_offset > maximumOffset();
            // An overshoot must spring back even with no flick speed, so the timer starts in
            // either case.
            if (std::abs(m_velocity) > kSlowestFlick || outside) {
                m_decelerateClock.start();
                m_decelerate.start();
            }
            break;
        }
    }
}

void StylePanelScrollView::decelerateStep() {
    const double ms = std::max<qint64>(1, m_decelerateClock.restart());
    double offset = m_offset;
    if (offset < 0.0 || offset > maximumOffset()) {
        // Spring back to the end that was overshot.
        const double target = std::clamp(offset, 0.0, maximumOffset());
        // Closes ms/80 of the gap per step: about 20% per 16 ms frame, snapping once within half a
        // point.
        offset += (target - offset) * std::min(1.0, ms / 80.0);
        if (std::abs(target - offset) < 0.5) {
            offset = target;
            m_decelerate.stop();
        }
        setContentOffset(offset);
        return;
    }
    offset += m_velocity * ms / 1000.0;
    // Decay scales with the actual elapsed time: at 16 ms the speed keeps 0.9975^16 ≈ 0.96.
    m_velocity *= std::pow(kDecelerationPerMs, ms);
    // Running past an end halves the speed each step, so the next steps quickly hand over to the
    // spring branch.
    if (offset < 0.0 || offset > maximumOffset()) m_velocity *= 0.5;
    if (std::abs(m_velocity) < kSlowestFlick && offset >= 0.0 && offset <= maximumOffset())
        m_decelerate.stop();
    setContentOffset(offset);
}

void StylePanelScrollView::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // Pixel deltas (trackpads) are used as given; otherwise one 120-unit notch scrolls 60 points.
    const double delta = !pixels.isNull() ? pixels.y() : angle.y() / 120.0 * 60.0;
    stopDecelerating();
    // Clamped, so wheel scrolling never shows the rubber band.
    setContentOffset(std::clamp(m_offset - delta, 0.0, maximumOffset()));
    event->accept();
}

}  // namespace korvane
