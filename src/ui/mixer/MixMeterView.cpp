/*
 * Draws a channel's meter as a column of pixmap lights, with an optional ring on the held-peak
 * light. setLights stores the lit count and peak index and repaints only when either changes.
 * paint first makes sure the four light images match the current light size and pixel ratio, then
 * copies one image per light and draws the ring last.
 */
#include "ui/mixer/MixMeterView.h"

#include <QPainter>
#include <cmath>

#include "ui/base/VXImageCache.h"

namespace korvane {

MixMeterView::MixMeterView(QWidget* parent) : VXView(parent) { setUserInteractionEnabled(false); }

void MixMeterView::setLights(int lit, int peak) {
    if (lit == m_lit && peak == m_peak) return;
    m_lit = lit;
    m_peak = peak;
    update();
}

// Each light gets an equal share of the height, less a rounded gap. With a height of 240, pitch is
// 20 and gap is round(4.4) = 4, so light 0 sits at y 222 and is 16 high.
QRectF MixMeterView::lightFrame(int k) const {
    const double pitch = height() / static_cast<double>(kLightCount);
    const double gap = std::round(pitch * 0.22);
    // Whole points, so the lights are copied without scaling.
    return QRectF(0, std::round(height() - (k + 1) * pitch + gap / 2), width(),
                  std::round(pitch - gap));
}

void MixMeterView::refreshImages() {
    auto& images = VXImageCache::instance();
    const QSizeF size = lightFrame(0).size();
    // The images are fetched again only when the light size or the device pixel ratio has changed
    // since the last fetch.
    if (size == m_imageSize && images.devicePixelRatio() == m_imageRatio) return;
    static const QString names[4] = {
        QStringLiteral("MeterLightGreen.png"), QStringLiteral("MeterLightGreenOff.png"),
        QStringLiteral("MeterLightRed.png"), QStringLiteral("MeterLightRedOff.png")};
    for (int i = 0; i < 4; ++i) m_images[i] = images.imageNamed(names[i], size);
    m_imageSize = size;
    m_imageRatio = images.devicePixelRatio();
}

void MixMeterView::paint(QPainter& painter) {
    // Refreshed fifty times a second: plain pixmap copies, nothing looked up.
    refreshImages();
    for (int k = 0; k < kLightCount; ++k) {
        const bool red = k >= kGreenLights;
        const bool on = k < m_lit;
        // Red adds 2 and off adds 1, which matches the order of m_images. Light 10 with 11 lit is
        // red and on, so it uses image 2.
        const QPixmap& image = m_images[(red ? 2 : 0) + (on ? 0 : 1)];
        painter.drawPixmap(lightFrame(k), image, QRectF(image.rect()));
    }
    // Lights below m_lit are lit, so the ring only marks an unlit light at or above the lit count.
    // A peak of -1, or one out of range, draws no ring.
    if (m_peak >= m_lit && m_peak >= 0 && m_peak < kLightCount) {
        const QRectF r = lightFrame(m_peak).adjusted(1, 1, -1, -1);
        const QColor colour =
            m_peak >= kGreenLights ? QColor(0xff, 0x6a, 0x50, 200) : QColor(0x6c, 0xf0, 0x70, 170);
        painter.setPen(QPen(colour, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(r, 2, 2);
    }
}

}  // namespace korvane
