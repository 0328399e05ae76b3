#include "ui/editor/TempoSlider.h"

#include <cmath>

namespace korvane::TempoSlider {

std::uint64_t displayedBpm(std::uint64_t styleBpm, double speedFactor) {
    const double value = static_cast<double>(styleBpm) * speedFactor;
    return value > 0.0 ? static_cast<std::uint64_t>(value) : 0;
}

double knobCentreForSpeed(double speedFactor, double barLeft, double barWidth) {
    return barLeft + barWidth * (speedFactor - 0.5);
}

double speedForKnobCentre(double centre, double barLeft, double barWidth, std::uint64_t styleBpm) {
    if (styleBpm == 0 || barWidth <= 0.0) return 1.0;
    const double f = (centre - barLeft) / barWidth;
    const float target = std::round(static_cast<float>((f + 0.5) * static_cast<double>(styleBpm)));
    return static_cast<double>(target) / static_cast<double>(styleBpm);
}

}  // namespace korvane::TempoSlider
