#pragma once

#include <QPointF>

namespace korvane {

class VXInfiniteScrollView;

// What the endless wheel tells the wheel that owns it. Main thread only.
class VXInfiniteScrollViewDelegate {
  public:
    virtual ~VXInfiniteScrollViewDelegate() = default;
    // The finger or mouse let go; without deceleration the wheel is at rest now.
    virtual void scrollViewDidEndDragging(VXInfiniteScrollView& view, bool willDecelerate) = 0;
    // A flick came to rest.
    virtual void scrollViewDidEndDecelerating(VXInfiniteScrollView& view) = 0;
    // A tap without movement, in the wheel's points.
    virtual void scrollViewWasTapped(VXInfiniteScrollView& view, QPointF at) = 0;
};

}  // namespace korvane
