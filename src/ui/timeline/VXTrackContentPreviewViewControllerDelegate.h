#pragma once

namespace korvane {

class VXTrackContentPreviewViewController;

// What the overview strip tells the mixer screen. Main thread only.
class VXTrackContentPreviewViewControllerDelegate {
  public:
    virtual ~VXTrackContentPreviewViewControllerDelegate() = default;
    // A block was tapped (selected or deselected); its index in the track.
    virtual void trackContentPreviewViewDidTapTrackItemAtIndex(
        VXTrackContentPreviewViewController& preview, int index) = 0;
};

}  // namespace korvane
