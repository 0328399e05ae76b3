#pragma once

#include "ui/base/VXButton.h"

namespace korvane {

// A titled pill button of the style panels ("Create New", "Apply Style"): its artwork keeps its
// round ends and stretches from the middle to fit the title plus a margin. Main thread only.
class OptionButton : public VXButton {
    Q_OBJECT
  public:
    OptionButton(const QString& title, QWidget* parent);

    // Width of the title plus `extra` points; the artwork's height.
    void sizeToTitle(double extra);
    const QString& text() const { return m_text; }

  protected:
    void paint(QPainter& painter) override;

  private:
    QString m_text;
};

}  // namespace korvane
