#pragma once

namespace korvane {

class VXTrackScrollView;

// What the strip reports while the user scrolls it. Main thread only.
class VXTrackScrollViewDelegate {
  public:
    virtual ~VXTrackScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(VXTrackScrollView& strip) = 0;
    virtual void scrollViewWillBeginDragging(VXTrackScrollView& strip) = 0;
    virtual void scrollViewDidEndDragging(VXTrackScrollView& strip, bool willDecelerate) = 0;
    virtual void scrollViewWillBeginDecelerating(VXTrackScrollView& strip) = 0;
};

}  // namespace korvane
