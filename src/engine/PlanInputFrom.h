#pragma once

#include <cstdint>

#include "engine/PlaybackPlan.h"

namespace korvane {

class EngineAssets;
class Session;
class VXTrack;

// What a plan plays with besides the track and the style.
struct PlanSettings {
    std::int64_t loopStartBar = 0;
    std::int64_t loopEndBar = 0;
    double speed = 1.0;
    bool clickMute = true;
    bool cymbalMute = false;
    bool blockLevelMixing = true;
};

// The input of the plan for `track` (may be null) with `settings`, counted in the style the
// assets have selected, with the files each block reads by the assets' path rules. Reads the
// track, so only where it is edited. thread: main
PlaybackPlanInput planInputFrom(const VXTrack* track, const PlanSettings& settings,
                                const EngineAssets& assets);
// The same for everything the session holds. thread: main
PlaybackPlanInput planInputFrom(const Session& session, const EngineAssets& assets);

}  // namespace korvane
