/*
 * Converts between the knob position and the speed factor, and rounds the shown tempo through the
 * shared TempoRounding.
 */
#include "ui/editor/TempoSlider.h"

#include <cmath>

#include "model/TempoRounding.h"

namespace korvane::TempoSlider {

std::uint64_t displayedBpm(std::uint64_t styleBpm, double speedFactor) {
    return static_cast<std::uint64_t>(TempoRounding::wholeBpm(styleBpm, speedFactor));
}

double knobCentreForSpeed(double speedFactor, double barLeft, double barWidth) {
    // Speed 0.5 puts the knob at barLeft, 1.0 at the middle and 1.5 at the right end.
    return barLeft + barWidth * (speedFactor - 0.5);
}

double speedForKnobCentre(double centre, double barLeft, double barWidth, std::uint64_t styleBpm) {
    if (styleBpm == 0 || barWidth <= 0.0) return 1.0;
    const double f = (centre - barLeft) / barWidth;
    // E.g. bpm 120 on a bar at 100 that is 200 wide, with the knob centre at 150: f is 0.25, the
    // tempo is 0.75 × 120 = 90, and the speed is 0.75.
    const float target = std::round(static_cast<float>((f + 0.5) * static_cast<double>(styleBpm)));
    return static_cast<double>(target) / static_cast<double>(styleBpm);
}

}  // namespace korvane::TempoSlider
