/*
 * Draws a white dashed rounded rectangle inset by half the border width. When animated, a 16 ms
 * timer calls update, which shifts the dash offset each tick. The view takes no input and is
 * painted over snapshots.
 */
#include "ui/timeline/VXMarqueeView.h"

#include <QPainter>
#include <cmath>

namespace korvane {

VXMarqueeView::VXMarqueeView(const QRectF& frame, double borderWidth, bool animate, QWidget* parent)
    : VXView(parent), m_dashedWidth(borderWidth) {
    setFrame(frame);
    setUserInteractionEnabled(false);
    setPaintedOverSnapshot(true);  // its dashes march on every frame
    if (animate) {
        m_displayLink.setInterval(16);
        connect(&m_displayLink, &QTimer::timeout, this, [this] { update(); });
        m_displayLink.start();
    }
}

// Phase runs 0, 0.5 … 6.0 and wraps to 0 on the next step. paint floors it, so the dashes move one
// pixel every second tick and loop after one 6-pixel dash-plus-gap period.
void VXMarqueeView::update() {
    m_phase += 0.5;
    if (m_phase > 6.0) m_phase = 0.0;
    QWidget::update();
}

void VXMarqueeView::paint(QPainter& painter) {
    QPen pen(Qt::white, m_dashedWidth);
    // Dash lengths count in line widths.
    pen.setDashPattern({4.0 / m_dashedWidth, 2.0 / m_dashedWidth});
    pen.setDashOffset(std::floor(m_phase) / m_dashedWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double half = m_dashedWidth / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 10, 10);
}

}  // namespace korvane
