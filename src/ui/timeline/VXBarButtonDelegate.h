#pragma once

namespace korvane {

class VXBarButton;

// Taps on the halves of a bar label. Main thread only.
class VXBarButtonDelegate {
  public:
    virtual ~VXBarButtonDelegate() = default;
    virtual void barButtonLeftPressed(VXBarButton& button) = 0;
    virtual void barButtonRightPressed(VXBarButton& button) = 0;
};

}  // namespace korvane
