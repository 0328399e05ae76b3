#pragma once

#include <memory>

#include "ui/base/VXGesture.h"

namespace korvane {

class VXTrackItem;
class VXTrackItemView;

// What a block view reports to the timeline. Main thread only.
class VXTrackItemViewDelegate {
  public:
    virtual ~VXTrackItemViewDelegate() = default;

    virtual bool trackItemCanMove(VXTrackItemView& view) = 0;
    virtual bool trackItemCanCopy(VXTrackItemView& view) = 0;
    virtual void trackItemDidChangeLength(VXTrackItemView& view, int length) = 0;
    virtual void trackItemWasSelected(VXTrackItemView& view) = 0;
    virtual void trackItemWasSelectedAtLeftBoundary(VXTrackItemView& view) = 0;
    virtual void trackItemWasSelectedAtRightBoundary(VXTrackItemView& view) = 0;
    virtual void trackItemWasDoubleTapped(VXTrackItemView& view) = 0;
    virtual void addBeatBeforeTrackItem(VXTrackItemView& view) = 0;
    virtual void removeBeatBeforeTrackItem(VXTrackItemView& view) = 0;
    virtual void removeTrackItem(VXTrackItemView& view) = 0;
    virtual void playTrackItem(const std::shared_ptr<VXTrackItem>& item) = 0;
    virtual double beatWidthScale() = 0;
    // A long-press drag began / ended: its beat shifts form one edit.
    virtual void trackItemMoveBegan(VXTrackItemView& view) = 0;
    virtual void trackItemMoveEnded(VXTrackItemView& view) = 0;
    // Two fingers pinching on this block, from their raw points.
    virtual void trackItemPinched(VXTrackItemView& view, const VXGesture& pinch) = 0;
};

}  // namespace korvane
