/*
 * Implements an endlessly turning horizontal strip of toggle buttons. Each button keeps a
 * content-space frame, and the view shows the slice that starts at m_offset. layoutSubviews moves
 * the offset back near the middle of kContentWidth, wraps frames that leave one side around to the
 * other, fades buttons by their distance from the centre and selects the most visible one. Pointer
 * drags move the offset. A release becomes a flick, a settle or a tap, which is reported to the
 * delegate. Animations move the offset to a snapped button and record that button as the resting
 * target.
 */
#include "ui/keys/VXInfiniteScrollView.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "ui/base/VXAnimator.h"
#include "ui/keys/VXInfiniteScrollViewDelegate.h"
#include "ui/keys/VXToggleButton.h"

namespace korvane {
namespace {

// Movement before a press becomes a drag (points).
constexpr double kDragSlop = 6.0;
// Slower flicks than this simply stop where they are let go (points per second).
constexpr double kFlickVelocity = 150.0;
// Caps flick speed in points per second, so a jerky release cannot carry the strip arbitrarily
// far.
constexpr double kMaxVelocity = 6000.0;
// How far a flick carries, in seconds of its initial speed.
constexpr double kFlickCarry = 0.32;
// A finger that rested this long before lifting carries no speed (ms).
constexpr qint64 kRestBeforeLift = 80;
// Length of a scrollToItem turn, in seconds.
constexpr double kTurnSeconds = 0.3;

}  // namespace

VXInfiniteScrollView::VXInfiniteScrollView(QWidget* parent) : VXView(parent) {
    setCursor(Qt::OpenHandCursor);
}

void VXInfiniteScrollView::addButton(VXToggleButton* button, double contentX, double y) {
    button->setParent(this);
    m_buttons.push_back(button);
    // The frame holds the content-space position. m_viewsWidth becomes the strip's period, since
    // the owner places the buttons edge to edge.
    m_frames.emplace_back(contentX, y, button->width(), button->height());
    m_viewsWidth += button->width();
    button->show();
    // No layout pass yet: moving buttons around against a partial total would break the
    // wheel's order; the owner turns the wheel once every button is in.
    placeButtons();
}

QRectF VXInfiniteScrollView::contentFrame(const VXToggleButton* button) const {
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i] == button) return m_frames[i];
    }
    return {};
}

void VXInfiniteScrollView::setContentOffset(double offset) {
    // A non-finite offset is ignored, so it never reaches the frames through the shifts below.
    if (!std::isfinite(offset)) return;
    m_offset = offset;
    layoutSubviews();
}

void VXInfiniteScrollView::resizeEvent(QResizeEvent* event) {
    VXView::resizeEvent(event);
    layoutSubviews();
}

void VXInfiniteScrollView::layoutSubviews() {
    const double visible = width();
    // With no width there is nothing to show, and later steps divide by `visible`.
    if (visible <= 0.0) return;
    // 1. Never reach an end: back to the middle, taking the buttons along.
    const double middle = (kContentWidth - visible) / 2.0;
    if (std::abs(m_offset - middle) > kRecentreDistance) {
        // Shifting every frame and both animation ends by the same amount leaves the picture
        // unchanged, and lets a running animation carry on without a jump.
        const double shift = middle - m_offset;
        m_offset = middle;
        for (QRectF& frame : m_frames) frame.translate(shift, 0);
        m_animationFrom += shift;
        m_animationTo += shift;
    }
    // 2. Buttons that left the visible area come back on the other side; the rest fade by
    // their distance from the centre.
    const double left = m_offset;
    const double right = m_offset + visible;
    VXToggleButton* selected = nullptr;
    double best = -1.0;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        QRectF& frame = m_frames[i];
        VXToggleButton* button = m_buttons[i];
        button->setSelected(false);
        if (m_viewsWidth > 0.0) {
            // Wraps by whole periods; the guard stops after 64 passes.
            for (int guard = 0; frame.right() < left && guard < 64; ++guard)
                frame.translate(m_viewsWidth, 0);
            for (int guard = 0; frame.left() > right && guard < 64; ++guard)
                frame.translate(-m_viewsWidth, 0);
        }
        // 1 in the middle of the visible area, 0 at its edges.
        const double middle = frame.center().x();
        const double edge = std::min(middle - left, right - middle);
        // For example, with a 400-point view and a button centre 100 points from the nearer edge,
        // alpha is 0.5; a centred button gets 1.
        const double alpha = std::clamp(2.0 * edge / visible, 0.0, 1.0);
        button->setAlpha(alpha);
        // 3. The most visible one is the selection.
        if (alpha > best) {
            best = alpha;
            selected = button;
        }
    }
    // Every button was cleared above, so at most one is selected.
    if (selected) selected->setSelected(true);
    placeButtons();
}

void VXInfiniteScrollView::placeButtons() {
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const QRectF& frame = m_frames[i];
        // Screen x is content x minus the offset, rounded to whole pixels.
        m_buttons[i]->move(static_cast<int>(std::lround(frame.left() - m_offset)),
                           static_cast<int>(std::lround(frame.top())));
    }
}

VXToggleButton* VXInfiniteScrollView::selectedButton() const {
    for (VXToggleButton* button : m_buttons) {
        if (button->isSelected()) return button;
    }
    return nullptr;
}

VXToggleButton* VXInfiniteScrollView::restingButton() const {
    // While an animation is heading for a button, that button counts as the resting one.
    if (m_animation && m_animationTarget) return m_animationTarget;
    return selectedButton();
}

double VXInfiniteScrollView::offsetCentring(const VXToggleButton* button) const {
    const QRectF frame = contentFrame(button);
    const double half = width() / 2.0;
    // The copy of the button nearest to where the wheel is (or is heading).
    const double reference = (m_animation ? m_animationTo : m_offset) + half;
    double centre = frame.center().x();
    if (m_viewsWidth > 0.0) {
        // Picks the copy nearest the reference. For example, with a period of 500, a reference of
        // 1200 and a centre of 100, round(2.2) gives 2, so the centre becomes 1100.
        const double turns = std::round((reference - centre) / m_viewsWidth);
        centre += turns * m_viewsWidth;
    }
    return centre - half;
}

VXToggleButton* VXInfiniteScrollView::neighbour(const VXToggleButton* from, int direction) const {
    if (!from || m_buttons.empty()) return nullptr;
    const double origin = contentFrame(from).center().x();
    VXToggleButton* found = nullptr;
    double nearest = 0.0;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i] == from) continue;
        // Also looks at copies one period on either side, so stepping past the last entry wraps to
        // the first.
        for (int k = -1; k <= 1; ++k) {
            const double distance =
                direction * (m_frames[i].center().x() + k * m_viewsWidth - origin);
            // Only buttons lying in the requested direction count, and the closest of them wins.
            if (distance > 0.0 && (!found || distance < nearest)) {
                nearest = distance;
                found = m_buttons[i];
            }
        }
    }
    return found;
}

double VXInfiniteScrollView::snappedOffset(double offset, VXToggleButton** snapped) const {
    const double half = width() / 2.0;
    const double target = offset + half;
    double bestCentre = target;
    double bestDistance = -1.0;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        double centre = m_frames[i].center().x();
        if (m_viewsWidth > 0.0)
            centre += std::round((target - centre) / m_viewsWidth) * m_viewsWidth;
        const double distance = std::abs(centre - target);
        if (bestDistance < 0.0 || distance < bestDistance) {
            bestDistance = distance;
            bestCentre = centre;
            if (snapped) *snapped = m_buttons[i];
        }
    }
    return bestCentre - half;
}

void VXInfiniteScrollView::scrollToItem(VXToggleButton* button, bool animated) {
    if (!button) return;
    // Computed before the animation stops, so the copy chosen is the one nearest where the wheel
    // was heading.
    const double target = offsetCentring(button);
    stopAnimation();
    if (!animated) {
        setContentOffset(target);
        return;
    }
    // Set after stopAnimation, which clears the target.
    m_animationTarget = button;
    animateTo(target, kTurnSeconds, false);
}

void VXInfiniteScrollView::animateTo(double target, double seconds, bool decelerating) {
    m_animationFrom = m_offset;
    m_animationTo = target;
    // The guarded pointer makes both callbacks do nothing once the view is gone.
    QPointer<VXInfiniteScrollView> self(this);
    const QEasingCurve curve(decelerating ? QEasingCurve::OutCubic : QEasingCurve::InOutQuad);
    QVariantAnimation* running = VXAnimator::animate(
        this, seconds, curve,
        [self](double t) {
            if (self)
                self->setContentOffset(self->m_animationFrom +
                                       (self->m_animationTo - self->m_animationFrom) * t);
        },
        [self, decelerating] {
            // On finish, the target is cleared and only a flick's deceleration reports the settle.
            if (!self) return;
            self->m_animation = nullptr;
            self->m_animationTarget = nullptr;
            if (decelerating && self->m_delegate)
                self->m_delegate->scrollViewDidEndDecelerating(*self);
        });
    m_animation = running;
    // When no animation was started, the target is cleared so restingButton falls back to the
    // selection.
    if (!running) m_animationTarget = nullptr;
}

void VXInfiniteScrollView::stopAnimation() {
    if (!m_animation) return;
    QVariantAnimation* running = m_animation;
    // The fields are cleared first so restingButton stops returning the old target; deleteLater
    // leaves freeing the animation to the event loop.
    m_animation = nullptr;
    m_animationTarget = nullptr;
    running->stop();
    running->deleteLater();
}

void VXInfiniteScrollView::flick(double velocity) {
    velocity = std::clamp(velocity, -kMaxVelocity, kMaxVelocity);
    // A slow release, or a strip with no buttons, settles where it is, with no deceleration.
    if (std::abs(velocity) < kFlickVelocity || m_buttons.empty()) {
        if (m_delegate) m_delegate->scrollViewDidEndDragging(*this, false);
        return;
    }
    if (m_delegate) m_delegate->scrollViewDidEndDragging(*this, true);
    VXToggleButton* snapped = nullptr;
    // For example, 1000 points per second carries 320 points before snapping to the nearest button
    // centre.
    const double target = snappedOffset(m_offset + velocity * kFlickCarry, &snapped);
    // Longer trips take longer; for example, a 500-point trip takes 0.25 + 0.2 = 0.45 s, always
    // kept between 0.3 and 1.1 s.
    const double seconds = std::clamp(0.25 + std::abs(target - m_offset) / 2500.0, 0.3, 1.1);
    stopAnimation();
    m_animationTarget = snapped;
    animateTo(target, seconds, true);
}

bool VXInfiniteScrollView::pointerEvent(const VXPointerEvent& event) {
    switch (event.phase) {
        case VXPointerPhase::Began: {
            if (event.points.isEmpty()) return false;
            // A touch stops a turn in progress; letting go without moving then settles there.
            const bool interrupted = m_animation != nullptr;
            stopAnimation();
            m_tracking = true;
            m_dragging = false;
            m_startX = m_lastX = event.points.first().x();
            m_startOffset = m_offset;
            m_velocity = 0.0;
            m_moveClock.start();
            m_interrupted = interrupted;
            return true;
        }
        case VXPointerPhase::Moved: {
            if (!m_tracking || event.points.isEmpty()) return true;
            const double x = event.points.first().x();
            // Resetting the start point at the slop boundary makes the drag begin from there, with
            // no 6-point jump.
            if (!m_dragging && std::abs(x - m_startX) > kDragSlop) {
                m_dragging = true;
                m_startX = x;
                setCursor(Qt::ClosedHandCursor);
            }
            if (!m_dragging) return true;
            const qint64 ms = m_moveClock.restart();
            if (ms > 0) {
                // Offset moves opposite to the finger. For example, a finger moving 20 points left
                // in 10 ms gives +2000 points per second, which is smoothed 70/30 with the
                // previous value.
                const double now = -(x - m_lastX) * 1000.0 / static_cast<double>(ms);
                m_velocity = 0.7 * now + 0.3 * m_velocity;
            }
            m_lastX = x;
            setContentOffset(m_startOffset - (x - m_startX));
            return true;
        }
        case VXPointerPhase::Ended: {
            if (!m_tracking) return true;
            m_tracking = false;
            if (m_dragging) {
                m_dragging = false;
                setCursor(Qt::OpenHandCursor);
                // If the finger rested more than 80 ms since its last move, the flick gets zero
                // speed and settles in place.
                flick(m_moveClock.elapsed() > kRestBeforeLift ? 0.0 : m_velocity);
            } else if (m_interrupted) {
                // A press that only stopped a turn settles at the current position instead of
                // counting as a tap.
                if (m_delegate) m_delegate->scrollViewDidEndDragging(*this, false);
            } else if (m_delegate) {
                m_delegate->scrollViewWasTapped(*this, event.releasedAt);
            }
            return true;
        }
        case VXPointerPhase::Cancelled:
            // Only an active drag settles on cancel; an undragged press is simply dropped.
            if (m_dragging && m_delegate) m_delegate->scrollViewDidEndDragging(*this, false);
            m_tracking = false;
            m_dragging = false;
            setCursor(Qt::OpenHandCursor);
            return true;
    }
    return true;
}

}  // namespace korvane
