#pragma once

namespace korvane {

class VXScrubView;

// A drag along the scrub area, as a fraction of its usable width. Main thread only.
class VXScrubViewDelegate {
  public:
    virtual ~VXScrubViewDelegate() = default;
    virtual void scrubViewScrubbedTo(VXScrubView& scrub, double fraction) = 0;
};

}  // namespace korvane
