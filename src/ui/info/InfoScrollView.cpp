/*
 * Scrolls a content view inside a fixed area by moving the content's frame up by m_offset, which
 * setOffset keeps between 0 and content height minus view height. Every change to the content
 * height, the offset or the size goes through place, which sets the content frame and sizes and
 * positions the indicator bar. Pan gestures and the wheel feed setOffset; taps are shifted by the
 * offset and handed to the onTap handler.
 */
#include "ui/info/InfoScrollView.h"

#include <QWheelEvent>
#include <algorithm>

namespace korvane {

InfoScrollView::InfoScrollView(QWidget* parent)
    : VXView(parent), m_content(new VXView(this)), m_bar(new VXView(this)) {
    m_bar->setBackgroundColor(QColor(255, 255, 255, 90));
    m_bar->setUserInteractionEnabled(false);
    // The recognizer's translation is reset after each step, so each callback applies only the
    // movement since the previous one.
    addGesture(VXGestureKind::Pan, [this](VXGestureRecognizer& r, const VXGesture& g) {
        if (g.state != VXGestureState::Began && g.state != VXGestureState::Changed) return;
        setOffset(m_offset - g.translation.y());
        r.setTranslation(QPointF());
    });
    addGesture(VXGestureKind::Tap, [this](VXGestureRecognizer&, const VXGesture& g) {
        // Adding the offset turns a point in the view into content coordinates.
        if (m_tap) m_tap(g.location + QPointF(0, m_offset));
    });
}

void InfoScrollView::setContentHeight(double height) {
    m_contentHeight = std::max(0.0, height);
    place();
}

void InfoScrollView::setOffset(double offset) {
    // Content shorter than the view gives a range of 0, which pins the offset at the top.
    const double most = std::max(0.0, m_contentHeight - height());
    m_offset = std::clamp(offset, 0.0, most);
    place();
}

void InfoScrollView::ensureVisible(double top, double bottom) {
    if (top < m_offset) {
        setOffset(top);
    } else if (bottom > m_offset + height()) {
        setOffset(bottom - height());
    }
}

void InfoScrollView::setIndicatorColor(const QColor& color) { m_bar->setBackgroundColor(color); }

void InfoScrollView::place() {
    // The content view is at least as tall as the area, so short content still fills it.
    m_content->setFrame(QRectF(0, -m_offset, width(), std::max<double>(m_contentHeight, height())));
    // The position bar shows only when there is more than one screenful.
    const bool scrolls = m_contentHeight > height() + 0.5;
    m_bar->setVisible(scrolls);
    if (!scrolls) return;
    // The bar's length is the visible share, at least 24: a view 400 high over 1600 of content
    // gives 100.
    const double barHeight = std::max(24.0, height() * height() / m_contentHeight);
    const double most = m_contentHeight - height();
    // most is positive here because the content exceeds the view. The bar is inset 3 at each end,
    // is 4 wide, and sits 7 from the right edge.
    const double y = (height() - barHeight) * (m_offset / most);
    m_bar->setFrame(QRectF(width() - 7, y + 3, 4, barHeight - 6));
    m_bar->setCornerRadius(2);
    m_bar->raise();
}

void InfoScrollView::resizeEvent(QResizeEvent* event) {
    VXView::resizeEvent(event);
    // Reapplying the offset clamps it to the new height.
    setOffset(m_offset);
}

void InfoScrollView::wheelEvent(QWheelEvent* event) {
    // Ctrl with the wheel is left to the base class instead of scrolling.
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        VXView::wheelEvent(event);
        return;
    }
    const double before = m_offset;
    const QPoint pixels = event->pixelDelta();
    // A pixel delta from a touchpad is used as it is; otherwise each 120-unit notch scrolls 60.
    setOffset(m_offset - (pixels.isNull() ? event->angleDelta().y() / 120.0 * 60.0 : pixels.y()));
    // The event is accepted only if the offset moved, so at either end the wheel passes to the
    // parent.
    event->setAccepted(m_offset != before);
}

}  // namespace korvane
