#pragma once

#include <QPixmap>

#include "ui/base/VXView.h"

namespace korvane {

// Draws one picture scaled to the view (a file's picture, not the artwork). Lets touches
// through. Main thread only.
class PictureView : public VXView {
    Q_OBJECT
  public:
    explicit PictureView(QWidget* parent = nullptr);
    void setPixmap(const QPixmap& pixmap);
    const QPixmap& pixmap() const { return m_pixmap; }

  protected:
    void paint(QPainter& painter) override;

  private:
    QPixmap m_pixmap;
};

}  // namespace korvane
