#pragma once

namespace korvane {

class VXMixSlider;

// What a channel strip tells the mixer screen. Main thread only.
class VXMixSliderDelegate {
  public:
    virtual ~VXMixSliderDelegate() = default;
    // The fader moved to `level` (0 to 1).
    virtual void mixSliderDidChangeValue(VXMixSlider& slider, double level) = 0;
    virtual void mixSliderDidMute(VXMixSlider& slider, bool mute) = 0;
    virtual void mixSliderDidSolo(VXMixSlider& slider, bool solo) = 0;
    // A double tap or double click on the fader: back to the channel's usual level.
    virtual void mixSliderWantsReset(VXMixSlider& slider) = 0;
};

}  // namespace korvane
