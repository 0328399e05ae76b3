#pragma once

#include <QPixmap>

#include "ui/base/VXView.h"

namespace korvane {

// The twelve lights of a channel strip, bottom to top: nine green, then three red. A view of
// its own so that a meter refresh repaints only the lights, and only when they change. A dim
// ring marks the highest light reached lately, falling back slowly as hardware meters do.
// Main thread only.
class MixMeterView : public VXView {
    Q_OBJECT
  public:
    static constexpr int kLightCount = 12;
    static constexpr int kGreenLights = 9;

    explicit MixMeterView(QWidget* parent = nullptr);

    // `lit` lights from the bottom; `peak` the light of the held peak (-1 for none).
    void setLights(int lit, int peak);
    int litCount() const { return m_lit; }
    int peakLight() const { return m_peak; }
    // Frame of light k (0 = bottom) in the meter's points.
    QRectF lightFrame(int k) const;

  protected:
    void paint(QPainter& painter) override;

  private:
    // The four light images at the lights' size, fetched once per size and pixel ratio.
    void refreshImages();

    QPixmap m_images[4];  // green on, green off, red on, red off
    QSizeF m_imageSize;
    qreal m_imageRatio = 0.0;
    int m_lit = 0;
    int m_peak = -1;
};

}  // namespace korvane
