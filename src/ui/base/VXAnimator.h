#pragma once

#include <QEasingCurve>
#include <QPointF>
#include <QRectF>
#include <functional>

class QObject;
class QVariantAnimation;

namespace korvane {

class VXView;

// Every timed animation of the screens goes through here, so one app-wide duration scale can
// slow them down or, in tests, make them instant (scale 0: the end state and the completion
// happen at once, synchronously). Main thread only.
class VXAnimator {
  public:
    using Step = std::function<void(double progress)>;  // eased progress, 0 → 1
    using Done = std::function<void()>;

    VXAnimator() = delete;

    static void setDurationScale(double scale);
    static double durationScale();

    // Runs `step` over `seconds` (scaled), then `done`. The animation dies with `owner`, without
    // calling `done`. Returns null when it finished at once.
    static QVariantAnimation* animate(QObject* owner, double seconds, const QEasingCurve& curve,
                                      Step step, Done done = {});
    // Animates a view's alpha; replaces any fade already running on that view (whose `done`
    // is then not called).
    static void fade(VXView* view, qreal toAlpha, double seconds, Done done = {},
                     const QEasingCurve& curve = QEasingCurve::InOutQuad);
    // Animates a view's frame (points); replaces any frame animation running on that view.
    static void move(VXView* view, const QRectF& toFrame, double seconds, Done done = {},
                     const QEasingCurve& curve = QEasingCurve::InOutQuad);
    // Stops a view's running fade and frame animations where they are.
    static void stopAll(VXView* view);
};

}  // namespace korvane
