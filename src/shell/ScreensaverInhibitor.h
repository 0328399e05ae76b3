#pragma once

#include <QObject>

namespace korvane {

// Keeps the screen from dimming or locking while the app is in front, through the desktop's
// org.freedesktop.ScreenSaver service. Best effort: without a session bus or the service
// nothing happens. Main thread only.
class ScreensaverInhibitor : public QObject {
    Q_OBJECT
  public:
    explicit ScreensaverInhibitor(QObject* parent = nullptr);
    ~ScreensaverInhibitor() override;

    void setInhibited(bool inhibited);
    bool isInhibited() const { return m_wanted; }

  private:
    bool m_wanted = false;
    uint m_cookie = 0;
    bool m_pending = false;
};

}  // namespace korvane
