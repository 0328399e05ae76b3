/*
 * Runs timed animations under one process-wide duration scale. animate turns seconds into scaled
 * milliseconds. When that rounds to zero, or there is no owner, it calls step(1.0) and then done
 * synchronously and returns null. Otherwise it runs a QVariantAnimation from 0 to 1, parented to
 * the owner, which deletes itself when finished. fade and move keep their running animation in a
 * per-view dynamic property, so each new call first stops the previous one, and a stopped
 * animation is deleted without its done being called.
 */
#include "ui/base/VXAnimator.h"

#include <QPointer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "ui/base/VXView.h"

namespace korvane {
namespace {

// A function-local static so the scale exists before its first use; 1.0 plays animations at their
// given length.
double& scaleValue() {
    static double scale = 1.0;
    return scale;
}

// Fades and moves have separate keys, so a fade and a move can run on one view together.
constexpr const char* kFadeProperty = "korvane.fadeAnimation";
constexpr const char* kMoveProperty = "korvane.moveAnimation";

void stopNamed(QObject* object, const char* name) {
    // Held through QPointer, so an animation already deleted after finishing reads as null here
    // instead of dangling.
    auto running = object->property(name).value<QPointer<QVariantAnimation>>();
    if (running) {
        running->stop();
        running->deleteLater();
    }
    // Cleared even when nothing was running, so the property never keeps a stale entry.
    object->setProperty(name, QVariant());
}

void remember(QObject* object, const char* name, QVariantAnimation* animation) {
    // An instant animation returns null, and nothing is stored for it.
    if (animation) object->setProperty(name, QVariant::fromValue(QPointer(animation)));
}

}  // namespace

void VXAnimator::setDurationScale(double scale) {
    // NaN or infinity resets the scale to 1; negative values clamp to 0, which makes every later
    // animation instant.
    scaleValue() = std::isfinite(scale) ? std::max(0.0, scale) : 1.0;
}

double VXAnimator::durationScale() { return scaleValue(); }

QVariantAnimation* VXAnimator::animate(QObject* owner, double seconds, const QEasingCurve& curve,
                                       Step step, Done done) {
    // Example: 0.25 s at scale 2 gives lround(500.0) = 500 ms; at scale 0.001 it gives 0.25 ms,
    // which rounds to 0 and so runs instantly.
    const int ms = static_cast<int>(std::lround(std::max(0.0, seconds) * durationScale() * 1000));
    if (ms <= 0 || !owner) {
        if (step) step(1.0);
        if (done) done();
        return nullptr;
    }
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(ms);
    animation->setEasingCurve(curve);
    // The owner is the connection context and the animation's parent, so both die with the owner
    // and done never runs.
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [step](const QVariant& value) {
                         if (step) step(value.toDouble());
                     });
    QObject::connect(animation, &QVariantAnimation::finished, owner,
                     [animation, done = std::move(done)] {
                         // deleteLater, not delete, because this runs inside the animation's own
                         // signal.
                         animation->deleteLater();
                         if (done) done();
                     });
    animation->start();
    return animation;
}

void VXAnimator::fade(VXView* view, qreal toAlpha, double seconds, Done done,
                      const QEasingCurve& curve) {
    if (!view) return;
    stopNamed(view, kFadeProperty);
    // Read after the old fade was stopped, so a replacing fade starts from the alpha where that
    // one halted.
    const qreal from = view->alpha();
    QPointer<VXView> guard(view);
    remember(view, kFadeProperty,
             animate(
                 view, seconds, curve,
                 [guard, from, toAlpha](double t) {
                     if (guard) guard->setAlpha(from + (toAlpha - from) * t);
                 },
                 std::move(done)));
}

void VXAnimator::move(VXView* view, const QRectF& toFrame, double seconds, Done done,
                      const QEasingCurve& curve) {
    if (!view) return;
    stopNamed(view, kMoveProperty);
    const QRectF from = view->frame();
    QPointer<VXView> guard(view);
    remember(
        view, kMoveProperty,
        animate(
            view, seconds, curve,
            [guard, from, toFrame](double t) {
                if (!guard) return;
                // Origin and size are interpolated separately by eased t. Example: from
                // (0,0,100,50) to (100,0,200,50) at t = 0.5 gives (50,0,150,50).
                guard->setFrame(QRectF(from.topLeft() + (toFrame.topLeft() - from.topLeft()) * t,
                                       from.size() + (toFrame.size() - from.size()) * t));
            },
            std::move(done)));
}

void VXAnimator::stopAll(VXView* view) {
    if (!view) return;
    // Neither stopped animation calls its done.
    stopNamed(view, kFadeProperty);
    stopNamed(view, kMoveProperty);
}

}  // namespace korvane
