#pragma once

#include <QPixmap>
#include <QTimer>
#include <memory>

#include "ui/base/VXFaceCache.h"
#include "ui/base/VXView.h"

namespace korvane {

class NotificationCenter;
class VXButton;
class VXTrackItem;
class VXTrackItemViewDelegate;

// One block of the timeline: a body as wide as its beats with the variation letter and beat
// ticks, a type strip under fills and endings, delete and preview buttons while selected, and
// the moving and copying looks. Reports taps (edge zones apart), double taps and long-press
// drags by whole beats to its delegate. Spacers are laid out but not shown. Main thread only.
class VXTrackItemView : public VXView {
    Q_OBJECT
  public:
    // Seconds a single tap waits for a second tap before it counts.
    static constexpr double kSingleTapDelay = 0.2;
    static constexpr double kLongPressSeconds = 0.2;

    explicit VXTrackItemView(std::shared_ptr<VXTrackItem> item, QWidget* parent = nullptr);
    ~VXTrackItemView() override;

    const std::shared_ptr<VXTrackItem>& trackItem() const { return m_item; }
    void setDelegate(VXTrackItemViewDelegate* delegate);
    // Where the preview button listens for the end of its preview.
    void setNotificationCenter(NotificationCenter* center) { m_notifications = center; }

    void setIsLastItem(bool last);
    bool isLastItem() const { return m_isLastItem; }
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    void setCopying(bool copying);
    bool copying() const { return m_copying; }
    bool isMoving() const { return m_movingAlpha > 0.0; }

    // Width from the beats and the delegate's beat-width scale; text and visibility from the
    // block. Call after the block changed.
    void layout();

    VXButton* deleteButton() const { return m_deleteButton; }
    VXButton* previewButton() const { return m_previewButton; }
    // Height of the body (the type strip lies under it).
    static double bodyHeight();
    static double typeStripHeight();
    static double viewHeight();

    // The report a tap at `x` (view points) makes, as after the single-tap delay; tests and
    // the keyboard use it directly.
    void singleTapDetected(double x);
    void doubleTapDetected();

  protected:
    void paint(QPainter& painter) override;
    bool pointerEvent(const VXPointerEvent& event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void move(const VXGesture& gesture);
    void previewPressed();
    void previewEnded();
    void refreshButtons(bool animated);
    void paintBody(QPainter& painter, const QRectF& body) const;
    double bodyWidth() const;

    std::shared_ptr<VXTrackItem> m_item;
    VXTrackItemViewDelegate* m_delegate = nullptr;
    NotificationCenter* m_notifications = nullptr;
    VXButton* m_deleteButton = nullptr;
    VXButton* m_previewButton = nullptr;
    VXGestureRecognizer* m_longPress = nullptr;
    QTimer m_singleTap;
    double m_pendingTapX = 0.0;
    double m_initialX = 0.0;
    bool m_isLastItem = false;
    bool m_selected = false;
    bool m_copying = false;
    bool m_listening = false;
    double m_movingAlpha = 0.0;
    double m_copyingAlpha = 0.0;
    // The body drawn once per change of size or look; scrolling only blits it.
    VXFaceCache m_body;
};

}  // namespace korvane
