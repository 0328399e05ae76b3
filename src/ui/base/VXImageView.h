#pragma once

#include <QString>

#include "ui/base/VXView.h"

namespace korvane {

// Shows one image of the cache, drawn to fill the view (or to cover it, cropping, for
// backgrounds and splash images). Lets touches through. Main thread only.
class VXImageView : public VXView {
    Q_OBJECT
  public:
    enum class Fit { Fill, AspectFill, AspectFit };

    explicit VXImageView(QWidget* parent = nullptr);
    VXImageView(const QString& name, QWidget* parent);

    void setImageName(const QString& name);
    const QString& imageName() const { return m_name; }
    void setFit(Fit fit);
    // Resizes the view to the image's size, keeping its top-left corner.
    void sizeToFit();

  protected:
    void paint(QPainter& painter) override;

  private:
    QString m_name;
    Fit m_fit = Fit::Fill;
};

}  // namespace korvane
