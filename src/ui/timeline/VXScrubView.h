#pragma once

#include "ui/base/VXFaceCache.h"
#include "ui/base/VXView.h"

namespace korvane {

class VXScrubViewDelegate;

// The bar under the strip: a panel across the screen with the scrub groove on its right, which
// shows the part of the track in view and turns a drag along it into a fraction of the track.
// The timeline puts the time label and the record and count-in buttons on it. Main thread only.
class VXScrubView : public VXView {
    Q_OBJECT
  public:
    explicit VXScrubView(QWidget* parent = nullptr);

    void setDelegate(VXScrubViewDelegate* delegate) { m_delegate = delegate; }
    // The groove's rectangle in the view.
    QRectF grooveRect() const;
    QRectF thumbRect() const;
    // The part of the track in view, as fractions 0 … 1, drawn on the groove.
    void setVisibleRange(double start, double end);
    // The screen width the scrub area is measured against (phones differ).
    void setScreenWidth(double width) { m_screenWidth = width; }

    static double barHeight();

  protected:
    void paint(QPainter& painter) override;
    bool pointerEvent(const VXPointerEvent& event) override;

  private:
    void scrub(QPointF at);
    void paintPanel(QPainter& painter) const;

    VXScrubViewDelegate* m_delegate = nullptr;
    double m_visibleStart = 0.0;
    double m_visibleEnd = 0.0;
    double m_screenWidth = 1024.0;
    VXFaceCache m_panel;  // panel and groove; the thumb is drawn over it
};

}  // namespace korvane
