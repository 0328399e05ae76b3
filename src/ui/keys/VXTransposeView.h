#pragma once

#include "ui/base/VXView.h"

namespace korvane {

class VXButton;

// The transposition control: an up button over a down button. Built by the key selector to
// lay out its panel, then taken off it. Main thread only.
class VXTransposeView : public VXView {
    Q_OBJECT
  public:
    explicit VXTransposeView(QWidget* parent = nullptr);
    VXButton* upButton() const { return m_up; }
    VXButton* downButton() const { return m_down; }

  private:
    VXButton* m_up = nullptr;
    VXButton* m_down = nullptr;
};

}  // namespace korvane
