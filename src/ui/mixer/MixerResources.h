#pragma once

namespace korvane {

// Links the mixer screen's artwork into the program; safe to call again.
void initMixerResources();

}  // namespace korvane
