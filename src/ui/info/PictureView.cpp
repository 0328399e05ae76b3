/*
 * Draws its pixmap stretched across the whole view and ignores touches.
 */
#include "ui/info/PictureView.h"

#include <QPainter>

namespace korvane {

PictureView::PictureView(QWidget* parent) : VXView(parent) { setUserInteractionEnabled(false); }

void PictureView::setPixmap(const QPixmap& pixmap) {
    m_pixmap = pixmap;
    update();
}

void PictureView::paint(QPainter& painter) {
    VXView::paint(painter);
    // Source and target are both full rectangles, so the picture is stretched to the view without
    // keeping its aspect ratio.
    if (!m_pixmap.isNull()) painter.drawPixmap(QRectF(rect()), m_pixmap, QRectF(m_pixmap.rect()));
}

}  // namespace korvane
