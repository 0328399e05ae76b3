/*
 * Turns pointer events and Ctrl + wheel notches into gesture reports for one gesture kind. handle
 * passes each event to began, moved or ended. These keep positions in window points by adding the
 * view's origin, so a view that moves under the finger still measures true travel; report converts
 * back to view points before calling the handler. m_tracking marks a sequence still being followed
 * and m_active a gesture that has reported Began. One timer starts a long press and another ends a
 * wheel pinch, and one file-wide owner records whose wheel pinch is running.
 */
#include "ui/base/VXGestureRecognizer.h"

#include <QLineF>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace korvane {
namespace {

qreal distance(QPointF a, QPointF b) { return QLineF(a, b).length(); }

// Converts seconds to whole milliseconds, never negative: 0.75 gives 750.
int ms(double seconds) { return std::max(0, static_cast<int>(std::lround(seconds * 1000.0))); }

// Shared by every recogniser; the QPointer clears itself if its owner is destroyed.
QPointer<VXGestureRecognizer>& wheelPinchOwner() {
    static QPointer<VXGestureRecognizer> owner;
    return owner;
}

}  // namespace

VXGestureRecognizer::VXGestureRecognizer(VXGestureKind kind, Handler handler, QObject* parent)
    : QObject(parent), m_kind(kind), m_handler(std::move(handler)) {
    m_longPressTimer.setSingleShot(true);
    connect(&m_longPressTimer, &QTimer::timeout, this, [this] {
        // Does nothing if the finger has already moved away or lifted, or if the press has already
        // begun.
        if (!m_tracking || m_active) return;
        m_active = true;
        report(VXGestureState::Began, m_last);
    });
    m_wheelEndTimer.setSingleShot(true);
    // The wheel sends no release, so the pinch ends 250 ms after its last notch.
    m_wheelEndTimer.setInterval(250);
    connect(&m_wheelEndTimer, &QTimer::timeout, this, [this] {
        if (wheelPinchOwner() == this) wheelPinchOwner() = nullptr;
        if (!m_active) return;
        m_active = false;
        report(VXGestureState::Ended, m_last);
    });
}

VXGestureRecognizer* VXGestureRecognizer::activeWheelPinch() {
    VXGestureRecognizer* owner = wheelPinchOwner();
    return owner && owner->m_active && owner->m_enabled ? owner : nullptr;
}

void VXGestureRecognizer::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    // cancel runs before the flag changes, so an active gesture still reports Cancelled.
    if (!enabled) cancel();
    m_enabled = enabled;
}

// The next report's translation becomes `translation` plus any later movement. For example, with
// m_last at (100, 50), setTranslation(0, 0) followed by a move to (103, 50) reports (3, 0).
void VXGestureRecognizer::setTranslation(QPointF translation) { m_origin = m_last - translation; }

QPointF VXGestureRecognizer::centreOf(const QList<QPointF>& points) {
    if (points.isEmpty()) return {};
    QPointF sum;
    for (const QPointF& p : points) sum += p;
    return sum / static_cast<qreal>(points.size());
}

qreal VXGestureRecognizer::spanOf(const QList<QPointF>& points) {
    // Only the first two points count; any further fingers are ignored.
    return points.size() < 2 ? 0.0 : distance(points[0], points[1]);
}

void VXGestureRecognizer::handle(const VXPointerEvent& event) {
    // While disabled, every phase is ignored, Cancelled included.
    if (!m_enabled) return;
    switch (event.phase) {
        case VXPointerPhase::Began:
            began(event);
            break;
        case VXPointerPhase::Moved:
            moved(event);
            break;
        case VXPointerPhase::Ended:
            ended(event);
            break;
        case VXPointerPhase::Cancelled:
            cancel();
            break;
    }
}

void VXGestureRecognizer::began(const VXPointerEvent& event) {
    if (event.points.isEmpty()) return;
    // A new press that arrives while a gesture is active first reports that gesture Cancelled.
    if (m_active) cancel();
    m_tracking = true;
    m_viewOrigin = event.viewOrigin;
    m_start = centreOf(event.points) + event.viewOrigin;
    m_last = m_start;
    m_origin = m_start;
    m_maxTouches = static_cast<int>(event.points.size());
    m_startSpan = spanOf(event.points);
    m_scale = 1.0;
    m_pressClock.start();
    // The long-press timer starts only if shouldBegin allows the starting point.
    if (m_kind == VXGestureKind::LongPress && allowed(m_start)) {
        m_longPressTimer.start(ms(m_minimumPress));
    }
}

void VXGestureRecognizer::moved(const VXPointerEvent& event) {
    if (!m_tracking || event.points.isEmpty()) return;
    const int touches = static_cast<int>(event.points.size());
    m_maxTouches = std::max(m_maxTouches, touches);
    m_viewOrigin = event.viewOrigin;
    const QPointF at = centreOf(event.points) + event.viewOrigin;
    m_last = at;
    const bool farFromStart = distance(at, m_start) > kTapSlop;
    switch (m_kind) {
        case VXGestureKind::Tap:
        case VXGestureKind::DoubleTap:
            // A tap is given up as soon as the finger moves more than 10 points or a second finger
            // lands; no later release can revive it.
            if (farFromStart || touches > 1) m_tracking = false;
            break;
        case VXGestureKind::LongPress:
            if (m_active) {
                report(VXGestureState::Changed, at);
            } else if (farFromStart || touches > 1) {
                m_longPressTimer.stop();
                m_tracking = false;
            }
            break;
        case VXGestureKind::Pan:
            if (m_active) {
                report(VXGestureState::Changed, at);
            } else if (farFromStart && touches == 1) {
                if (!allowed(m_start)) {
                    m_tracking = false;
                    break;
                }
                m_active = true;
                report(VXGestureState::Began, at);
            }
            break;
        case VXGestureKind::Pinch: {
            // Dropping below two fingers ends the pinch and clears the start span, so a returning
            // finger sets a new baseline.
            if (touches < 2) {
                if (m_active) {
                    m_active = false;
                    report(VXGestureState::Ended, at);
                }
                m_startSpan = 0.0;
                break;
            }
            const qreal span = spanOf(event.points);
            if (m_startSpan <= 0.0) {
                m_startSpan = span;  // the second finger just arrived
                break;
            }
            if (m_active) {
                m_scale = span / m_startSpan;
                report(VXGestureState::Changed, at);
            } else if (std::abs(span - m_startSpan) > kTapSlop && allowed(at)) {
                m_active = true;
                m_scale = span / m_startSpan;
                report(VXGestureState::Began, at);
            }
            break;
        }
    }
}

void VXGestureRecognizer::ended(const VXPointerEvent& event) {
    m_longPressTimer.stop();
    m_viewOrigin = event.viewOrigin;
    const QPointF at = event.releasedAt + event.viewOrigin;
    const bool wasTracking = m_tracking;
    const bool wasActive = m_active;
    // State is cleared before any report, so the handler sees the recogniser as inactive.
    m_tracking = false;
    m_active = false;
    if (!wasTracking) return;
    const bool quick = m_pressClock.elapsed() <= ms(kLongestTap);
    // A tap is one finger, released within 750 ms and within 10 points of where it went down.
    const bool tapLike = m_maxTouches == 1 && quick && distance(at, m_start) <= kTapSlop;
    switch (m_kind) {
        case VXGestureKind::Tap:
            if (tapLike && allowed(at)) report(VXGestureState::Ended, at);
            break;
        case VXGestureKind::DoubleTap:
            if (!tapLike) {
                m_hasLastTap = false;
            } else if (m_hasLastTap && m_lastTapClock.elapsed() <= ms(kDoubleTapInterval) &&
                       distance(at, m_lastTapAt) <= 2 * kTapSlop) {
                m_hasLastTap = false;
                if (allowed(at)) report(VXGestureState::Ended, at);
            } else {
                m_hasLastTap = true;
                m_lastTapAt = at;
                m_lastTapClock.start();
            }
            break;
        case VXGestureKind::LongPress:
        case VXGestureKind::Pan:
        case VXGestureKind::Pinch:
            if (wasActive) report(VXGestureState::Ended, at);
            break;
    }
}

void VXGestureRecognizer::handleWheelPinch(QPointF location, qreal steps) {
    if (!m_enabled || m_kind != VXGestureKind::Pinch) return;
    auto* view = qobject_cast<QWidget*>(parent());
    // No pointer event supplies the origin here, so it comes from mapping the parent widget into
    // its window.
    m_viewOrigin = view ? view->mapTo(view->window(), QPointF(0, 0)) : QPointF();
    const QPointF at = location + m_viewOrigin;
    m_last = at;
    if (!m_active) {
        if (!allowed(at)) return;
        m_active = true;
        m_scale = 1.0;
        wheelPinchOwner() = this;
        report(VXGestureState::Began, at);
    }
    // Each notch scales by 1.1: two notches give 1.21, and one notch back gives about 0.909.
    m_scale *= std::pow(1.1, steps);
    report(VXGestureState::Changed, at);
    // Restarted on every notch, so only a 250 ms pause ends the pinch.
    m_wheelEndTimer.start();
}

void VXGestureRecognizer::cancel() {
    m_longPressTimer.stop();
    m_wheelEndTimer.stop();
    if (wheelPinchOwner() == this) wheelPinchOwner() = nullptr;
    m_tracking = false;
    if (!m_active) return;
    m_active = false;
    report(VXGestureState::Cancelled, m_last);
}

void VXGestureRecognizer::report(VXGestureState state, QPointF at) {
    if (!m_handler) return;
    VXGesture gesture;
    gesture.kind = m_kind;
    gesture.state = state;
    // touchCount is the most fingers seen during the sequence, not the number down now.
    gesture.location = at - m_viewOrigin;
    gesture.translation = at - m_origin;
    gesture.scale = m_scale;
    gesture.touchCount = m_maxTouches;
    m_handler(*this, gesture);
}

}  // namespace korvane
