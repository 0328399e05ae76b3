#pragma once

#include <cstdint>

namespace korvane {

// The tempo slider's arithmetic: the knob's place on the bar spans 50 % to 150 % of the style's
// tempo in whole beats per minute. thread: any
namespace TempoSlider {

// bpm × speed in whole beats per minute, as the tempo button shows it (the rounding every
// screen and command shares).
std::uint64_t displayedBpm(std::uint64_t styleBpm, double speedFactor);
// Knob centre for a speed factor on a bar from `barLeft`, `barWidth` wide.
double knobCentreForSpeed(double speedFactor, double barLeft, double barWidth);
// Speed factor for a knob centre: the tempo (f + 0.5) × bpm, rounded to a whole number in
// single precision (halves away from zero), over bpm. 1.0 for a style without a tempo.
double speedForKnobCentre(double centre, double barLeft, double barWidth, std::uint64_t styleBpm);

}  // namespace TempoSlider

}  // namespace korvane
