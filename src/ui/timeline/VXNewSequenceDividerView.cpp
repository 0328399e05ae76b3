/*
 * Draws the insertion marker: an add or paste bar image at the normal height, with an arrow above
 * and below spaced by m_containerHeight. While running, it animates that height between normal and
 * expanded. pulse chains two 0.5 s animations, up and then down, and calls itself at the end, so
 * start and stop only set a flag that the loop checks between cycles. A tap only forwards
 * dismissal to the delegate.
 */
#include "ui/timeline/VXNewSequenceDividerView.h"

#include <QPainter>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXImageCache.h"
#include "ui/timeline/VXNewSequenceDividerDelegate.h"

namespace korvane {
namespace {

const QString kTopArrow = QStringLiteral("NewSequenceDividerTopArrow.png");
const QString kBottomArrow = QStringLiteral("NewSequenceDividerBottomArrow.png");

}  // namespace

VXNewSequenceDividerView::VXNewSequenceDividerView(int type, QWidget* parent) : VXView(parent) {
    const bool paste = type == kPaste;
    // Paste markers are taller than add markers; pick chooses the first value on tablets.
    m_normalHeight = paste ? LayoutEngine::pick(180, 90) : LayoutEngine::pick(80, 40);
    m_expandedHeight = paste ? LayoutEngine::pick(200, 100) : LayoutEngine::pick(100, 50);
    m_containerHeight = m_normalHeight;
    const double width = VXImageCache::instance().sizeOfImageNamed(kTopArrow).width();
    // The widget is as tall as the expanded height, so arrows at their widest spread still fit.
    // Its width is the arrow image's width, but at least 28 or 14.
    resize(static_cast<int>(std::max(width, LayoutEngine::pick(28.0, 14.0))),
           static_cast<int>(m_expandedHeight));
    setFunctionType(type);
    addGesture(VXGestureKind::Tap, [this](VXGestureRecognizer&, const VXGesture&) { dismiss(); });
}

void VXNewSequenceDividerView::setFunctionType(int type) {
    m_functionType = type;
    update();
}

void VXNewSequenceDividerView::dismiss() {
    if (m_delegate) m_delegate->dividerDidDismiss(*this);
}

void VXNewSequenceDividerView::start() {
    if (m_isRunning) return;
    m_isRunning = true;
    // After stop and a quick start, a cycle still in flight just finds the flag set again and
    // carries on; this check keeps a second chain from starting.
    if (!m_animationInProgress) pulse();
}

void VXNewSequenceDividerView::pulse() {
    // Instant animations (tests) would pulse forever in one call; the marker just stays open.
    if (!m_isRunning || VXAnimator::durationScale() <= 0.0) {
        m_animationInProgress = false;
        return;
    }
    m_animationInProgress = true;
    const double low = m_normalHeight;
    const double high = m_expandedHeight;
    VXAnimator::animate(
        this, 0.5, QEasingCurve::InOutSine,
        [this, low, high](double p) {
            // With normal 80 and expanded 100, p = 0.5 gives a container of 90.
            m_containerHeight = low + (high - low) * p;
            update();
        },
        [this, low, high] {
            VXAnimator::animate(
                this, 0.5, QEasingCurve::InOutSine,
                [this, low, high](double p) {
                    m_containerHeight = high - (high - low) * p;
                    update();
                },
                [this] { pulse(); });
        });
}

void VXNewSequenceDividerView::paint(QPainter& painter) {
    auto& images = VXImageCache::instance();
    const QString bar = m_functionType == kPaste ? QStringLiteral("NewSequencePasteDivider.png")
                                                 : QStringLiteral("NewSequenceDivider.png");
    const QSizeF barSize = images.sizeOfImageNamed(bar);
    const double cx = width() / 2.0;
    const double cy = height() / 2.0;
    images.draw(painter, bar,
                QRectF(cx - barSize.width() / 2.0, cy - m_normalHeight / 2.0, barSize.width(),
                       m_normalHeight));
    const QSizeF arrow = images.sizeOfImageNamed(kTopArrow);
    // The top arrow hangs from the container's top and the bottom arrow sits on its bottom. In a
    // 100-high view with container 90, cy is 50, top is 5 and the bottom arrow ends at 95.
    const double top = cy - m_containerHeight / 2.0;
    images.draw(painter, kTopArrow,
                QRectF(cx - arrow.width() / 2.0, top, arrow.width(), arrow.height()));
    images.draw(painter, kBottomArrow,
                QRectF(cx - arrow.width() / 2.0, top + m_containerHeight - arrow.height(),
                       arrow.width(), arrow.height()));
}

}  // namespace korvane
