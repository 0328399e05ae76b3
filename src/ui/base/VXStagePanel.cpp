/*
 * Draws the modal panel: dims the whole screen rect with the palette's dimmer, then a rounded
 * panel with a one-point edge and a vertical gradient from a lighter shade at the top down to the
 * panel colour.
 */
#include "ui/base/VXStagePanel.h"

#include <QLinearGradient>
#include <QPen>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXStagePalette.h"

namespace korvane {

void paintStagePanel(QPainter& painter, const QRectF& screen, const QRectF& panel) {
    painter.fillRect(screen, VXStagePalette::dimmer());
    const double radius = LayoutEngine::pick(18, 10);
    painter.setPen(QPen(VXStagePalette::panelEdge(), 1.0));
    QLinearGradient fill(panel.topLeft(), panel.bottomLeft());
    fill.setColorAt(0, QColor(0x25, 0x2b, 0x35));
    fill.setColorAt(1, VXStagePalette::panel());
    painter.setBrush(fill);
    painter.drawRoundedRect(panel, radius, radius);
}

}  // namespace korvane
