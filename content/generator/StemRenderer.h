#pragma once

#include <cstdint>
#include <vector>

#include "DrumKit.h"
#include "PatternSheet.h"
#include "platform/audio/AudioBuffer.h"

namespace korvane {

// A stroke as a player places it: on a frame, at a velocity, from one of the kit's takes.
struct PlacedHit {
    DrumVoice voice;
    std::int64_t frame;
    double velocity;
    int take;
};

// Turns pattern strokes into stereo audio: a player's small timing and velocity deviations,
// the kit's samples panned into place, hi-hats that choke each other and a touch of room.
class StemRenderer {
  public:
    // Places a part's strokes at a tempo with humanisation drawn from `seed`; every channel of a
    // part is rendered from the same placement, so the channels stay together. thread: any
    static std::vector<PlacedHit> perform(const std::vector<PatternHit>& hits,
                                          std::uint32_t framesPerBeat, double humanizeMs,
                                          std::uint64_t seed);

    // The frame at which every stroke has rung out whole (the end of the latest sample).
    // thread: any
    static std::int64_t ringEnd(const std::vector<PlacedHit>& hits, const DrumKit& kit);

    // Mixes the strokes of `voices` into `frames` stereo frames at 44.1 kHz. Sound still ringing
    // at the end is faded out over the last few milliseconds. thread: any
    static AudioBuffer render(const std::vector<PlacedHit>& hits,
                              const std::vector<DrumVoice>& voices, const DrumKit& kit,
                              std::int64_t frames);
};

}  // namespace korvane
