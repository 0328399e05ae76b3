#pragma once

namespace korvane {

class VXNewSequenceDividerView;

// The insertion marker was tapped away. Main thread only.
class VXNewSequenceDividerDelegate {
  public:
    virtual ~VXNewSequenceDividerDelegate() = default;
    virtual void dividerDidDismiss(VXNewSequenceDividerView& divider) = 0;
};

}  // namespace korvane
