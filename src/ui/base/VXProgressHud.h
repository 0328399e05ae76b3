#pragma once

#include <QString>

#include "ui/base/VXView.h"

namespace korvane {

// The progress overlay: a black rounded panel with a white ring (2 points thick) that fills
// with the progress, or spins while the progress is unknown, and a status text under it.
// Blocks touches to the screen while shown. Main thread only.
class VXProgressHud : public VXView {
    Q_OBJECT
  public:
    explicit VXProgressHud(VXView* host);

    // Shows with `status`; a negative progress means "unknown" (the ring spins).
    void showWithStatus(const QString& status, double progress = -1.0);
    void setProgress(double progress);
    void setStatus(const QString& status);
    void dismiss();

    double progress() const { return m_progress; }
    const QString& status() const { return m_status; }

  protected:
    void paint(QPainter& painter) override;
    bool pointerEvent(const VXPointerEvent&) override { return true; }

  private:
    QString m_status;
    double m_progress = -1.0;
    double m_spin = 0.0;
    int m_timer = 0;
    void timerEvent(QTimerEvent* event) override;
};

}  // namespace korvane
