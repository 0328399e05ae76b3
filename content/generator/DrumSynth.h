#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DrumVoice.h"

namespace korvane {

// The character of a drum kit: how its drums are tuned and damped.
struct KitTuning {
    std::string name;
    double pitch = 1.0;       // scales drum and tom pitches
    double decay = 1.0;       // scales how long drums and cymbals ring
    double wires = 1.0;       // scales the snare-wire rattle
    double brightness = 1.0;  // scales the top end of cymbals and hats

    // "studio", "vintage", "jazz" or "tight"; nothing for any other name. thread: any
    static std::optional<KitTuning> named(std::string_view name);
};

// Synthesises single drum hits at 44.1 kHz: pitched sweeps, tuned resonances and filtered
// noise, all drawn from a seeded generator so the same request always gives the same samples.
class DrumSynth {
  public:
    static constexpr double kSampleRate = 44100.0;
    // Velocity layers: soft (ghost notes), medium and hard hits differ in timbre, not only level.
    static constexpr int kLayerCount = 3;

    // One hit, mono, peak normalised to 1, trailing silence trimmed. `variant` picks one of
    // several takes of the same stroke. thread: any
    static std::vector<float> hit(DrumVoice voice, const KitTuning& kit, int layer, int variant);
};

}  // namespace korvane
