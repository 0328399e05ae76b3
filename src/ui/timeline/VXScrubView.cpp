/*
 * Paints a cached gradient panel with a dark groove on its right, draws the visible part of the
 * track over the groove as a translucent thumb, and turns presses and drags into a track fraction
 * for the delegate. setVisibleRange repaints only around the thumb's old and new places. The
 * fraction comes from TimelineMetrics, measured against the screen width that was set.
 */
#include "ui/timeline/VXScrubView.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

#include "model/TimelineMetrics.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXStagePalette.h"
#include "ui/timeline/VXScrubViewDelegate.h"

namespace korvane {

double VXScrubView::barHeight() { return LayoutEngine::pick(60.0, 30.0); }

// WA_OpaquePaintEvent tells Qt not to clear behind the view.
VXScrubView::VXScrubView(QWidget* parent) : VXView(parent) {
    // The panel fills the whole bar.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(1024, static_cast<int>(barHeight()));
}

QRectF VXScrubView::grooveRect() const {
    const double grooveWidth = width() - LayoutEngine::convertHorizontalWithDimension(170);
    const double right = width() - LayoutEngine::edgeInsetFor(LayoutBorder::Right);
    const double h = LayoutEngine::pick(14.0, 8.0);
    // The groove ends at the right inset and is 10 narrower than the computed width. With width
    // 1024, a converted 170 and a zero inset, it spans x 170 to 1014.
    return QRectF(right - grooveWidth, (height() - h) / 2.0, grooveWidth - 10, h);
}

QRectF VXScrubView::thumbRect() const {
    // An empty or inverted range yields an empty rectangle, which paint also skips.
    if (m_visibleEnd <= m_visibleStart) return {};
    const QRectF groove = grooveRect();
    const double x0 = groove.left() + groove.width() * m_visibleStart;
    // The thumb is at least as wide as the groove is high and is cut off at the groove's right
    // end. On a groove 844 wide at x 170 and 8 high, the range 0.5…0.505 gives x0 592 and width 8
    // rather than about 4.
    const double x1 = std::max(x0 + groove.height(), groove.left() + groove.width() * m_visibleEnd);
    return QRectF(x0, groove.top() + 2, std::min(x1, groove.right()) - x0, groove.height() - 4);
}

void VXScrubView::setVisibleRange(double start, double end) {
    start = std::clamp(start, 0.0, 1.0);
    // end is clamped to start at the least: (0.8, 0.2) becomes 0.8…0.8, an empty range with no
    // thumb.
    end = std::clamp(end, start, 1.0);
    if (start == m_visibleStart && end == m_visibleEnd) return;
    const QRect before = thumbRect().toAlignedRect();
    m_visibleStart = start;
    m_visibleEnd = end;
    // The strip follows the play head many times a second; the thumb moves a pixel far less
    // often, and only the thumb's old and new places need painting.
    const QRect after = thumbRect().toAlignedRect();
    // The 2-pixel margin takes in the antialiased rounded edges.
    if (after != before) update(before.united(after).adjusted(-2, -2, 2, 2));
}

void VXScrubView::paint(QPainter& painter) {
    // The key is fixed because the panel depends on nothing but the view's size; only the thumb is
    // drawn fresh each time.
    m_panel.draw(painter, size(), 0, [this](QPainter& panel) { paintPanel(panel); });
    painter.setPen(Qt::NoPen);
    if (m_visibleEnd > m_visibleStart) {
        const QRectF thumb = thumbRect();
        painter.setBrush(QColor(255, 255, 255, 70));
        painter.drawRoundedRect(thumb, thumb.height() / 2, thumb.height() / 2);
    }
}

void VXScrubView::paintPanel(QPainter& painter) const {
    const QRectF r = rect();
    QLinearGradient panel(r.topLeft(), r.bottomLeft());
    panel.setColorAt(0.0, VXStagePalette::backgroundRaised());
    panel.setColorAt(1.0, VXStagePalette::background());
    painter.fillRect(r, panel);
    painter.setPen(QPen(VXStagePalette::panelEdge(), 1.0));
    painter.drawLine(QPointF(0, 0.5), QPointF(r.width(), 0.5));

    // The groove, sunk into the bar, with a shadow on its left.
    const QRectF groove = grooveRect();
    const double radius = groove.height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 77));
    // The shadow is the groove shifted 1 left and grown 1 on every side, drawn before the groove
    // so only its rim shows.
    painter.drawRoundedRect(groove.translated(-1, 0).adjusted(-1, -1, 1, 1), radius, radius);
    painter.setBrush(QColor(0x0a, 0x0c, 0x10));
    painter.drawRoundedRect(groove, radius, radius);
}

// Every pointer event is consumed; only Began and Moved scrub, using the first touch point.
bool VXScrubView::pointerEvent(const VXPointerEvent& event) {
    if (event.phase == VXPointerPhase::Moved || event.phase == VXPointerPhase::Began) {
        if (!event.points.isEmpty()) scrub(event.points.front());
    }
    return true;
}

void VXScrubView::scrub(QPointF at) {
    if (!m_delegate) return;
    const double fraction =
        TimelineMetrics(LayoutEngine::isTablet()).scrubFraction(at.x(), width(), m_screenWidth);
    // A negative fraction is dropped without reporting anything.
    if (fraction < 0.0) return;
    m_delegate->scrubViewScrubbedTo(*this, fraction);
}

}  // namespace korvane
