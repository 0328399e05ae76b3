#pragma once

#include <QPainter>
#include <QRectF>

namespace korvane {

// The stage's modal panel: the screen behind dimmed, the panel raised with its edge and a
// gradient a shade lighter at the top. Alerts, the gear settings, the share sheet and the set
// list all draw it. thread: main
void paintStagePanel(QPainter& painter, const QRectF& screen, const QRectF& panel);

}  // namespace korvane
