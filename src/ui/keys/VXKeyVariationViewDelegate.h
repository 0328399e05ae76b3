#pragma once

namespace korvane {

class VXKeyVariationView;

// What the variation wheel reports. Main thread only.
class VXKeyVariationViewDelegate {
  public:
    virtual ~VXKeyVariationViewDelegate() = default;
    virtual void keyVariationViewDidSelectKeyVariation(VXKeyVariationView& view,
                                                       int keyVariation) = 0;
};

}  // namespace korvane
