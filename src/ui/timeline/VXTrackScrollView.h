#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include "ui/base/VXView.h"

namespace korvane {

class VXTrackScrollViewDelegate;

// The horizontally scrolling strip that carries the blocks, the ruler and the play head, and
// draws the beat grid behind them (bar lines stronger than beat lines) under a header band.
// Scrolls by finger or mouse with a kinetic flick, by the wheel, and by `setContentOffset`;
// the offset is fractional so zooming in and out returns exactly. Main thread only.
class VXTrackScrollView : public VXView {
    Q_OBJECT
  public:
    explicit VXTrackScrollView(QWidget* parent = nullptr);

    void setDelegate(VXTrackScrollViewDelegate* delegate) { m_delegate = delegate; }
    // Everything scrolled lives in here.
    VXView* contentView() const;

    // The drawing scale of the beat grid.
    void setScale(double scale);
    double scale() const { return m_scale; }
    void setBeatWidth(double points) { m_beatWidth = points; }
    void setBeatsPerBar(int beats);
    int beatsPerBar() const { return m_beatsPerBar; }
    // Height of the header band behind the ruler.
    void setHeaderHeight(double height);
    double headerHeight() const { return m_headerHeight; }

    double contentOffset() const { return m_offset; }
    void setContentOffset(double offset);
    double contentWidth() const { return m_contentWidth; }
    void setContentWidth(double width);
    // Room left and right of the content the offset may reach.
    void setInsets(double left, double right);
    double leftInset() const { return m_leftInset; }
    double minimumOffset() const { return -m_leftInset; }
    double maximumOffset() const;

    // While the content moves, it is copied from a snapshot of itself and the views on it
    // (on by default; see StripSnapshot). Views that change on every frame are painted over it
    // (`VXView::setPaintedOverSnapshot`).
    void setSnapshotsWhileMoving(bool snapshots);
    // True while the content is drawn from its snapshot.
    bool isSnapshotted() const;

    void setScrollEnabled(bool enabled);
    bool isScrollEnabled() const { return m_scrollEnabled; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerate.isActive(); }
    // Stops a flick where it is.
    void stopDecelerating();

    // Line colours of the grid.
    QColor light() const;
    QColor dark() const;
    // Beat index of each grid line drawn in [left, right) of the content, and whether it is a
    // bar line; what `paint` draws.
    struct GridLine {
        double x;
        bool bar;
    };
    std::vector<GridLine> gridLines(double left, double right) const;

    // A child's pointer event, offered to the strip first: true while the strip is dragging
    // (the child then forgets its own gesture).
    bool trackChildPointer(QWidget* child, const VXPointerEvent& event);

  protected:
    void paint(QPainter& painter) override;
    bool pointerEvent(const VXPointerEvent& event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    class Content;
    bool drag(const VXPointerEvent& event);
    void decelerateStep();
    void placeContent();
    void paintHeader(QPainter& painter, double left, double right) const;
    // Where the grid stops: past the content, so an overscroll still shows beats.
    double gridEnd() const;

    Content* m_content = nullptr;
    VXTrackScrollViewDelegate* m_delegate = nullptr;
    double m_scale = 1.0;
    double m_beatWidth = 60.0;
    int m_beatsPerBar = 4;
    double m_headerHeight = 0.0;
    double m_offset = 0.0;
    double m_contentWidth = 0.0;
    double m_leftInset = 0.0;
    double m_rightInset = 0.0;
    bool m_scrollEnabled = true;
    bool m_snapshotsWhileMoving = true;

    bool m_tracking = false;
    bool m_dragging = false;
    double m_startX = 0.0;
    double m_startOffset = 0.0;
    double m_lastX = 0.0;
    double m_velocity = 0.0;  // points per second, content direction
    QElapsedTimer m_moveClock;
    QTimer m_decelerate;
    QTimer m_snapshotRest;
    QElapsedTimer m_decelerateClock;
};

}  // namespace korvane
