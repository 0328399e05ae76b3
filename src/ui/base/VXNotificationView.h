#pragma once

#include <QString>
#include <deque>
#include <optional>

#include "platform/TimerHandle.h"
#include "ui/base/VXView.h"

namespace korvane {

class RunLoop;
class VXLabel;

// The notice bar: short texts queued and shown one after another on the screen that hosts it,
// as low and as central as it can be without covering a control. A text already waiting is not
// queued twice; the first of a burst shows for the 1 s fade plus 0.5 s, each following one for
// 0.5 s, then the bar fades out over 1 s. Touches pass through it. Main thread only.
class VXNotificationView : public VXView {
    Q_OBJECT
  public:
    static constexpr double kFadeSeconds = 1.0;
    static constexpr double kHoldSeconds = 0.5;

    // The shared bar, once `install`ed; null before.
    static VXNotificationView* instance();
    // Makes the shared bar on `loop` (the program does this once; tests per test). Replaces
    // and deletes the previous one.
    static VXNotificationView* install(RunLoop& loop);
    static void uninstall();
    // Queues on the shared bar; logs the text when there is none.
    static void showMessage(const QString& text);

    explicit VXNotificationView(RunLoop& loop);
    ~VXNotificationView() override;

    void show(const QString& text);
    // Adds the bar to `host`; each text is placed when it shows.
    void attachTo(VXView* host);
    // Marks `widget` as a control the bar keeps clear of. Buttons and widgets that take keys
    // are kept clear of without it; this is for views that answer touches themselves.
    static void keepClearOf(QWidget* widget);
    // Where a bar of `size` goes on `host`: the lowest place, 8 points or more from the edges,
    // that covers no visible control, centred (give or take a little) when it can be, else the
    // lowest as near the centre as it can; clear of the labels' texts too where there is room
    // for that; the bottom centre when there is no such place.
    static QRectF placeOn(const QWidget& host, QSizeF size, const QWidget* except = nullptr);

    const std::deque<QString>& queue() const { return m_queue; }
    const std::optional<QString>& current() const { return m_current; }
    bool isShowing() const { return m_isShowing; }
    int fadeOutCount() const { return m_fadeOuts; }

  protected:
    void paint(QPainter& painter) override;

  private:
    void process();
    void place();
    void moveOn();
    void fadeIn();
    void fadeOut();

    RunLoop& m_loop;
    VXLabel* m_label;
    std::deque<QString> m_queue;
    std::optional<QString> m_current;
    bool m_isShowing = false;
    int m_fadeOuts = 0;
    TimerHandle m_hold;
};

}  // namespace korvane
