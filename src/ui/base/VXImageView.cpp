/*
 * Draws one named image from the shared image cache into the view. Fill stretches it to the
 * bounds; the aspect modes scale it with its proportions kept, centre it and clip it to the
 * bounds. Setters only store the value and schedule a repaint. paint asks the cache for the
 * image's size on every repaint, so in the aspect modes a name the cache gives no size for draws
 * nothing.
 */
#include "ui/base/VXImageView.h"

#include <QPainter>

#include "ui/base/VXImageCache.h"

namespace korvane {

VXImageView::VXImageView(QWidget* parent) : VXView(parent) { setUserInteractionEnabled(false); }

VXImageView::VXImageView(const QString& name, QWidget* parent) : VXImageView(parent) {
    setImageName(name);
    sizeToFit();
}

void VXImageView::setImageName(const QString& name) {
    m_name = name;
    update();
}

void VXImageView::setFit(Fit fit) {
    m_fit = fit;
    update();
}

void VXImageView::sizeToFit() {
    const QSizeF size = VXImageCache::instance().sizeOfImageNamed(m_name);
    // A size with no width or no height leaves the frame as it was.
    if (!size.isEmpty()) setFrame(QRectF(frame().topLeft(), size));
}

void VXImageView::paint(QPainter& painter) {
    VXView::paint(painter);
    if (m_name.isEmpty()) return;
    VXImageCache& cache = VXImageCache::instance();
    const QRectF bounds(rect());
    if (m_fit == Fit::Fill) {
        cache.draw(painter, m_name, bounds);
        return;
    }
    QSizeF size = cache.sizeOfImageNamed(m_name);
    if (size.isEmpty()) return;
    // Example: bounds 200x100 and a 50x50 image give 100x100 centred at x 50 for AspectFit, and
    // 200x200 at top -50 for AspectFill, with the overflow clipped.
    size.scale(bounds.size(),
               m_fit == Fit::AspectFill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(bounds.center());
    // The clip is saved and restored so it does not stay on the shared painter for whatever is
    // drawn after this view.
    painter.save();
    painter.setClipRect(bounds);
    cache.draw(painter, m_name, target);
    painter.restore();
}

}  // namespace korvane
