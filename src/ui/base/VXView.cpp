/*
 * Base view built on QWidget. Alpha is stored per view and multiplied with the alpha of each
 * VXView ancestor at paint time, and changing alpha or the interaction switch refreshes mouse
 * transparency and repaints the whole subtree. Touch and left-button mouse input are turned into
 * one VXPointerEvent and go through deliver, which refuses a new sequence on an untouchable view,
 * then on to pointerEvent and the gesture recognisers. Repaints, geometry changes and child
 * changes are reported up the tree to each ancestor's descendantDidChange, but only while the
 * count of snapshot keepers shared by all views is positive.
 */
#include "ui/base/VXView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <typeinfo>

namespace korvane {
namespace {

// Views this faint are treated as gone for touches, as a finger cannot aim at them.
constexpr qreal kTouchableAlpha = 0.01;

// Views keeping a snapshot now; while none do, a change tells nobody.
int snapshotKeepers = 0;

}  // namespace

// Touch events have to be requested explicitly; the no-background and translucent attributes leave
// the widget unpainted, so paint alone decides what shows.
VXView::VXView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void VXView::setAlpha(qreal alpha) {
    // Out-of-range input is clamped, so 1.4 becomes 1.0; adding 1.0 to both sides keeps
    // qFuzzyCompare usable near zero, where it fails to call values equal.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (qFuzzyCompare(alpha + 1.0, m_alpha + 1.0)) return;
    m_alpha = alpha;
    // Descendants inherit this alpha, so their touchability and drawing change with it.
    refreshSubtree();
    emit alphaChanged(alpha);
}

qreal VXView::effectiveAlpha() const {
    qreal result = m_alpha;
    // E.g. 0.5 here inside a 0.5 parent gives 0.25; plain QWidgets in between are skipped and so
    // count as 1.
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (const auto* view = qobject_cast<const VXView*>(w)) result *= view->m_alpha;
    }
    return result;
}

void VXView::setBackgroundColor(const QColor& color) {
    m_backgroundColor = color;
    update();
}

void VXView::setCornerRadius(qreal radius) {
    m_cornerRadius = radius;
    update();
}

void VXView::update() {
    QWidget::update();
    tellSnapshot(rect());
}

void VXView::update(const QRect& rect) {
    QWidget::update(rect);
    tellSnapshot(rect);
}

void VXView::descendantDidChange(const QRect&) {}

// Each true adds one and each false removes one from a single count shared by all views.
void VXView::setKeepsSnapshot(bool keeps) { snapshotKeepers += keeps ? 1 : -1; }

void VXView::tellSnapshot(const QRect& rect) {
    // With no keeper nothing is reported; a view painted over the snapshot never reports, and
    // neither does anything inside such a view, which is checked on the way up.
    if (snapshotKeepers <= 0 || m_paintedOverSnapshot) return;
    QRect changed = rect;
    for (QWidget* w = this; QWidget* parent = w->parentWidget(); w = parent) {
        // Each step shifts the rect by the child's position, from the child's points into its
        // parent's, so each ancestor hears it in its own points; a null rect stays null and means
        // "anywhere".
        if (!changed.isNull()) changed.translate(w->pos());
        auto* view = qobject_cast<VXView*>(parent);
        // Plain QWidgets between views are passed over but still shift the rect.
        if (view == nullptr) continue;
        if (view->m_paintedOverSnapshot) return;
        view->descendantDidChange(changed);
    }
}

// toRect rounds to whole points.
void VXView::setFrame(const QRectF& frame) { setGeometry(frame.toRect()); }

void VXView::setCentre(QPointF centre) {
    QRectF f = frame();
    f.moveCenter(centre);
    setFrame(f);
}

void VXView::setUserInteractionEnabled(bool enabled) {
    if (m_userInteractionEnabled == enabled) return;
    m_userInteractionEnabled = enabled;
    refreshSubtree();
}

bool VXView::receivesTouches() const {
    for (const QWidget* w = this; w; w = w->parentWidget()) {
        // Every ancestor is checked, since isHidden only reports a widget's own hiding.
        if (w->isHidden()) return false;
    }
    return touchableIgnoringVisibility();
}

VXGestureRecognizer* VXView::addGesture(VXGestureKind kind, VXGestureRecognizer::Handler handler) {
    auto* recognizer = new VXGestureRecognizer(kind, std::move(handler), this);
    m_gestures.push_back(recognizer);
    return recognizer;
}

bool VXView::touchableIgnoringVisibility() const {
    for (const QWidget* w = this; w; w = w->parentWidget()) {
        if (const auto* view = qobject_cast<const VXView*>(w)) {
            if (!view->m_userInteractionEnabled) return false;
        }
    }
    // E.g. 0.1 inside 0.05 gives 0.005, which is below 0.01, so touches pass through the view.
    return effectiveAlpha() >= kTouchableAlpha;
}

void VXView::refreshInteraction() {
    // Hidden widgets get no events from Qt anyway; only alpha and the switch matter here.
    const bool touchable = touchableIgnoringVisibility();
    // Mouse events then reach whatever lies behind; cancelling the recognisers and dropping the
    // mouse-down flag stops a half-finished gesture from completing on a view that is now
    // untouchable.
    setAttribute(Qt::WA_TransparentForMouseEvents, !touchable);
    if (!touchable) {
        for (VXGestureRecognizer* g : m_gestures) g->cancel();
        m_mouseDown = false;
    }
}

void VXView::refreshSubtree() {
    refreshInteraction();
    update();
    // findChildren searches recursively, so every nested VXView re-evaluates, as each one inherits
    // the alpha and the switch.
    for (VXView* child : findChildren<VXView*>()) {
        child->refreshInteraction();
        child->update();
    }
}

void VXView::paint(QPainter& painter) {
    if (m_backgroundColor.alpha() == 0) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_backgroundColor);
    if (m_cornerRadius > 0.0) {
        painter.drawRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    } else {
        painter.drawRect(rect());
    }
}

void VXView::paintEvent(QPaintEvent*) {
    // A plain container with no colour draws nothing: no painter for it on every frame.
    if (m_backgroundColor.alpha() == 0 && typeid(*this) == typeid(VXView)) return;
    const qreal opacity = effectiveAlpha();
    if (opacity <= 0.0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity);
    paint(painter);
}

bool VXView::pointerEvent(const VXPointerEvent& event) {
    if (m_gestures.empty()) return false;
    // Iterates over a copy, so recognisers added during handling do not get this event and cannot
    // disturb the loop.
    for (VXGestureRecognizer* g : std::vector<VXGestureRecognizer*>(m_gestures)) g->handle(event);
    return true;
}

bool VXView::deliver(const VXPointerEvent& event) {
    // Only a new sequence is refused; later phases still arrive, so a sequence already taken can
    // end or be cancelled.
    if (!touchableIgnoringVisibility() && event.phase == VXPointerPhase::Began) return false;
    VXPointerEvent placed = event;
    // viewOrigin is this view's top-left corner in window coordinates.
    placed.viewOrigin = mapTo(window(), QPointF(0, 0));
    return pointerEvent(placed);
}

bool VXView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            // A null rect here means the view's place changed, not a region within it.
            tellSnapshot(QRect());
            break;
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            // A view placed in or taken out of this one (a child on its way out is no longer
            // known as a widget, so any child counts).
            if (snapshotKeepers > 0) {
                descendantDidChange(QRect());
                tellSnapshot(QRect());
            }
            break;
        default:
            break;
    }
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            auto* touch = static_cast<QTouchEvent*>(event);
            VXPointerEvent pointer;
            QPointF released;
            for (const QEventPoint& p : touch->points()) {
                // A lifted finger goes to releasedAt (the last one, if several lift at once); the
                // others stay as live points.
                if (p.state() == QEventPoint::Released) {
                    released = p.position();
                } else {
                    pointer.points.append(p.position());
                }
            }
            pointer.releasedAt = released;
            if (event->type() == QEvent::TouchBegin) {
                pointer.phase = VXPointerPhase::Began;
            } else if (event->type() == QEvent::TouchCancel) {
                pointer.phase = VXPointerPhase::Cancelled;
            } else if (event->type() == QEvent::TouchEnd || pointer.points.isEmpty()) {
                pointer.phase = VXPointerPhase::Ended;
                pointer.points.clear();
            } else {
                pointer.phase = VXPointerPhase::Moved;
            }
            const bool taken = deliver(pointer);
            // Refusing only TouchBegin lets Qt offer the sequence to the parent instead; later
            // events are always accepted, since the sequence already belongs here.
            event->setAccepted(taken || event->type() != QEvent::TouchBegin);
            return true;
        }
        case QEvent::ParentChange:
            // A new parent brings new ancestors, each with its own alpha and switch.
            refreshInteraction();
            return QWidget::event(event);
        default:
            return QWidget::event(event);
    }
}

void VXView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    VXPointerEvent pointer{VXPointerPhase::Began, {event->position()}, {}, true, {}};
    // Remembers whether the press was taken; without that, move and release events are ignored and
    // go elsewhere.
    m_mouseDown = deliver(pointer);
    event->setAccepted(m_mouseDown);
}

void VXView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_mouseDown) {
        event->ignore();
        return;
    }
    deliver(VXPointerEvent{VXPointerPhase::Moved, {event->position()}, {}, true, {}});
}

void VXView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_mouseDown || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_mouseDown = false;
    deliver(VXPointerEvent{VXPointerPhase::Ended, {}, event->position(), true, {}});
}

void VXView::wheelEvent(QWheelEvent* event) {
    const bool pinchWheel = event->modifiers().testFlag(Qt::ControlModifier);
    bool taken = false;
    if (pinchWheel && receivesTouches()) {
        // One wheel notch is 120 units, so 240 gives 2 steps and −120 gives −1.
        const qreal steps = event->angleDelta().y() / 120.0;
        for (VXGestureRecognizer* g : m_gestures) {
            if (g->kind() == VXGestureKind::Pinch && g->isEnabled()) {
                g->handleWheelPinch(event->position(), steps);
                taken = true;
            }
        }
    }
    // If no pinch recogniser took it, the wheel event is left unaccepted and goes on to the
    // parent.
    event->setAccepted(taken);
}

}  // namespace korvane
