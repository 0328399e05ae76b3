#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include "ui/base/VXView.h"

namespace korvane {

// The vertically scrolling column of style panels: dragged by finger or mouse with a kinetic
// flick that eases out and springs back at the ends, scrolled by the wheel, or moved to a panel
// with an eased animation. Children that handle their own taps offer their pointer events here
// first (`trackChildPointer`), so a drag that starts on them still scrolls. Main thread only.
class StylePanelScrollView : public VXView {
    Q_OBJECT
  public:
    explicit StylePanelScrollView(QWidget* parent = nullptr);

    // Everything scrolled lives in here; its height is the content height.
    VXView* contentView() const { return m_content; }
    void setContentHeight(double height);
    double contentHeight() const { return m_contentHeight; }

    double contentOffset() const { return m_offset; }
    void setContentOffset(double offset);
    double maximumOffset() const;
    // Brings `top` to the top (clamped), eased over a short time, or at once.
    void scrollTo(double top, bool animated);
    // Makes the band [top, bottom) of the content visible with as little movement as possible.
    void scrollToVisible(double top, double bottom, bool animated);

    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerate.isActive(); }
    void stopDecelerating();

    // A child's pointer event offered to the column first: true while the column is dragging
    // (the child then forgets its own press).
    bool trackChildPointer(QWidget* child, const VXPointerEvent& event);

  signals:
    void scrolled(double offset);

  protected:
    bool pointerEvent(const VXPointerEvent& event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void drag(const VXPointerEvent& event);
    void decelerateStep();
    void placeContent();

    VXView* m_content;
    double m_contentHeight = 0.0;
    double m_offset = 0.0;
    bool m_tracking = false;
    bool m_dragging = false;
    double m_startY = 0.0;
    double m_lastY = 0.0;
    double m_startOffset = 0.0;
    double m_velocity = 0.0;  // points per second, in offset terms
    QElapsedTimer m_moveClock;
    QElapsedTimer m_decelerateClock;
    QTimer m_decelerate;
};

}  // namespace korvane
