#pragma once

#include <map>

#include "ui/base/VXFaceCache.h"
#include "ui/base/VXLabel.h"

namespace korvane {

// One line of text that changes on every frame, such as the running time under the play head.
// Each character's picture is kept, and the text is drawn as a row of them at the advances
// the font gives each character: no frame lays out or shapes text. Without kerning, which for
// the tabular figures and colons of a clock is how the font sets them anyway. Centred unless
// told otherwise; the line is centred vertically and never shrunk to fit. Main thread only.
class VXClockLabel : public VXLabel {
    Q_OBJECT
  public:
    explicit VXClockLabel(QWidget* parent = nullptr);

  protected:
    void paint(QPainter& painter) override;

  private:
    std::map<char16_t, VXFaceCache> m_characters;
};

}  // namespace korvane
