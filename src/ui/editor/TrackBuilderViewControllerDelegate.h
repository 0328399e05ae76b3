#pragma once

#include <memory>

namespace korvane {

class VXTrack;

// What the track builder tells the screen that opened it. Main thread.
class TrackBuilderViewControllerDelegate {
  public:
    virtual ~TrackBuilderViewControllerDelegate() = default;
    // The builder closed and wrote its sections back into this (the same) track.
    virtual void trackBuilderDidUpdateWithTrack(const std::shared_ptr<VXTrack>& track) = 0;
};

}  // namespace korvane
