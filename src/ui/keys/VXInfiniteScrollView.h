#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QVariantAnimation>
#include <vector>

#include "ui/base/VXView.h"

namespace korvane {

class VXInfiniteScrollViewDelegate;
class VXToggleButton;

// A horizontal strip that never reaches an end: its buttons lie side by side in a content 5000
// points wide, and every layout pass moves buttons that left the visible area to the other
// side, snaps the offset back to the middle when it drifts too far, fades each button by its
// distance from the centre and marks the most visible one selected. Scrolls by finger or mouse
// with a decelerating flick that comes to rest on an entry. Main thread only.
class VXInfiniteScrollView : public VXView {
    Q_OBJECT
  public:
    static constexpr double kContentWidth = 5000.0;
    // How far the offset may drift from the middle before it is put back.
    static constexpr double kRecentreDistance = kContentWidth / 4.0;

    explicit VXInfiniteScrollView(QWidget* parent = nullptr);

    void setDelegate(VXInfiniteScrollViewDelegate* delegate) { m_delegate = delegate; }

    // Appends a button (made a child of the strip) at `contentX`, vertically at `y`.
    void addButton(VXToggleButton* button, double contentX, double y);
    const std::vector<VXToggleButton*>& buttons() const { return m_buttons; }
    // Running total of the buttons' widths.
    double viewsWidth() const { return m_viewsWidth; }
    // A button's frame in content points.
    QRectF contentFrame(const VXToggleButton* button) const;

    double contentOffset() const { return m_offset; }
    // Moves the visible area (no animation) and runs a layout pass.
    void setContentOffset(double offset);
    // Animates the offset so that `button` is centred, then runs `done`.
    void scrollToItem(VXToggleButton* button, bool animated = true);
    // The offset that centres `button`.
    double offsetCentring(const VXToggleButton* button) const;
    // The button with the greatest alpha (the first on a tie); null when there are none.
    VXToggleButton* selectedButton() const;
    // The button an animated turn is heading for, else the selected one.
    VXToggleButton* restingButton() const;
    // The button next to `from` on the right (+1) or left (-1), around the end of the list.
    VXToggleButton* neighbour(const VXToggleButton* from, int direction) const;

    bool isDragging() const { return m_dragging; }
    bool isAnimating() const { return m_animation != nullptr; }
    // A flick let go at `velocity` points per second (positive moves the content left):
    // decelerates to rest on the nearest entry, or reports the end of the drag at once.
    void flick(double velocity);
    void stopAnimation();

    // One layout pass: recentring, moving buttons around, alpha and selection.
    void layoutSubviews();

  protected:
    bool pointerEvent(const VXPointerEvent& event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void animateTo(double target, double seconds, bool decelerating);
    void placeButtons();
    // The offset that centres the entry nearest to where `offset` would put the centre.
    double snappedOffset(double offset, VXToggleButton** snapped) const;

    VXInfiniteScrollViewDelegate* m_delegate = nullptr;
    std::vector<VXToggleButton*> m_buttons;
    std::vector<QRectF> m_frames;  // content points, one per button
    double m_viewsWidth = 0.0;
    double m_offset = 0.0;

    // Animated turn: both ends move with the content when it is recentred.
    QPointer<QVariantAnimation> m_animation;
    double m_animationFrom = 0.0;
    double m_animationTo = 0.0;
    VXToggleButton* m_animationTarget = nullptr;

    bool m_tracking = false;
    bool m_dragging = false;
    bool m_interrupted = false;  // the press stopped a turn
    double m_startX = 0.0;
    double m_startOffset = 0.0;
    double m_lastX = 0.0;
    double m_velocity = 0.0;
    QElapsedTimer m_moveClock;
};

}  // namespace korvane
