#pragma once

#include <array>

#include "ui/base/VXView.h"

namespace korvane {

class VXButton;
class VXPopoverMenuViewDelegate;

// The file menu: five buttons on the menu panel, New, Save, Open, Share/Export and More, each
// sending its message to the delegate. Starts hidden (alpha 0). Main thread only.
class VXPopoverMenuView : public VXView {
    Q_OBJECT
  public:
    explicit VXPopoverMenuView(QWidget* parent = nullptr);

    void setDelegate(VXPopoverMenuViewDelegate* delegate) { m_delegate = delegate; }
    // Pops the menu up (a quick fade and rise) / fades it out.
    void popupAnimation();
    void fadeOutAnimation();
    // Button by row, top to bottom.
    VXButton* button(int row) const { return m_buttons.at(static_cast<std::size_t>(row)); }

  private:
    void send(int row);

    std::array<VXButton*, 5> m_buttons{};
    VXPopoverMenuViewDelegate* m_delegate = nullptr;
};

}  // namespace korvane
