#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

#include "ui/base/VXGesture.h"

namespace korvane {

// Recognises one kind of gesture from raw points, so touch screens and mice feed the same code.
// Attached to a VXView (its parent), which hands it every pointer event it sees. A pinch also
// comes from Ctrl + mouse wheel. Main thread only.
class VXGestureRecognizer : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<void(VXGestureRecognizer&, const VXGesture&)>;

    // Movement that still counts as a tap (points).
    static constexpr qreal kTapSlop = 10.0;
    // Longest pause between the taps of a double tap and longest tap (seconds).
    static constexpr double kDoubleTapInterval = 0.3;
    static constexpr double kLongestTap = 0.75;

    VXGestureRecognizer(VXGestureKind kind, Handler handler, QObject* parent);

    VXGestureKind kind() const { return m_kind; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Long press: how long the finger must rest (default 0.5 s).
    void setMinimumPressDuration(double seconds) { m_minimumPress = seconds; }
    // Consulted before a gesture begins; false keeps it from starting.
    void setShouldBegin(std::function<bool(QPointF)> predicate) {
        m_shouldBegin = std::move(predicate);
    }
    // Pan: makes the current position the new origin of `translation`.
    void setTranslation(QPointF translation);
    bool isActive() const { return m_active; }

    void handle(const VXPointerEvent& event);
    // Ctrl + wheel as a pinch: `steps` notches (positive zooms in).
    void handleWheelPinch(QPointF location, qreal steps);
    // Ends whatever is in progress as Cancelled.
    void cancel();
    // The recogniser whose Ctrl + wheel pinch is in progress, if any.
    static VXGestureRecognizer* activeWheelPinch();

  private:
    void began(const VXPointerEvent& event);
    void moved(const VXPointerEvent& event);
    void ended(const VXPointerEvent& event);
    // `at` in the window's points.
    void report(VXGestureState state, QPointF at);
    // `at` in the window's points; the predicate gets the view's own.
    bool allowed(QPointF at) const { return !m_shouldBegin || m_shouldBegin(at - m_viewOrigin); }
    static QPointF centreOf(const QList<QPointF>& points);
    static qreal spanOf(const QList<QPointF>& points);

    VXGestureKind m_kind;
    Handler m_handler;
    bool m_enabled = true;
    double m_minimumPress = 0.5;
    std::function<bool(QPointF)> m_shouldBegin;

    bool m_tracking = false;  // a sequence this recogniser still follows
    bool m_active = false;    // began and not yet ended
    // Positions in the window's points; reports convert back to the view's own.
    QPointF m_start;          // first point of the sequence
    QPointF m_origin;         // pan origin
    QPointF m_last;
    QPointF m_viewOrigin;     // the view's origin in the window at the last event
    qreal m_startSpan = 0.0;
    qreal m_scale = 1.0;
    int m_maxTouches = 0;
    QElapsedTimer m_pressClock;
    QElapsedTimer m_lastTapClock;
    QPointF m_lastTapAt;
    bool m_hasLastTap = false;
    QTimer m_longPressTimer;
    QTimer m_wheelEndTimer;
};

}  // namespace korvane
