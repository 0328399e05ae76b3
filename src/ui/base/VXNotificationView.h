#pragma once

#include <QString>
#include <deque>
#include <optional>

#include "platform/TimerHandle.h"
#include "ui/base/VXView.h"

namespace korvane {

class RunLoop;
class VXLabel;

// The notice bar: short texts queued and shown one after another at the bottom of the screen
// that hosts it. A text already waiting is not queued twice; the first of a burst shows for the
// 1 s fade plus 0.5 s, each following one for 0.5 s, then the bar fades out over 1 s. Touches
// pass through it. Main thread only.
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
    // Adds the bar to `host`, centred horizontally, its bottom 8 points above host's bottom.
    void attachTo(VXView* host);

    const std::deque<QString>& queue() const { return m_queue; }
    const std::optional<QString>& current() const { return m_current; }
    bool isShowing() const { return m_isShowing; }
    int fadeOutCount() const { return m_fadeOuts; }

  protected:
    void paint(QPainter& painter) override;

  private:
    void process();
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
