#pragma once

#include <QTimer>

#include "ui/base/VXView.h"

namespace korvane {

// The dashed outline around the copy range: a white rounded rectangle whose dashes step along
// by half a point per `update`. Lets touches through. Main thread only.
class VXMarqueeView : public VXView {
    Q_OBJECT
  public:
    VXMarqueeView(const QRectF& frame, double borderWidth, bool animate, QWidget* parent = nullptr);

    // Advances the dash phase and redraws.
    void update();
    double phase() const { return m_phase; }
    double dashedWidth() const { return m_dashedWidth; }

  protected:
    void paint(QPainter& painter) override;

  private:
    double m_dashedWidth;
    double m_phase = 0.0;
    QTimer m_displayLink;
};

}  // namespace korvane
