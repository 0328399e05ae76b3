#pragma once

namespace korvane {

// What the file menu tells its owner, one message per row. Main thread.
class VXPopoverMenuViewDelegate {
  public:
    virtual ~VXPopoverMenuViewDelegate() = default;
    virtual void neoButtonPressed() = 0;
    virtual void saveButtonPressed() = 0;
    virtual void openButtonPressed() = 0;
    virtual void shareButtonPressed() = 0;
    virtual void moreButtonPressed() = 0;
};

}  // namespace korvane
