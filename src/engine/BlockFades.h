#pragma once

namespace korvane {

// Frames over which every block fades in and out as it plays, so consecutive blocks meet
// without a click (see EdgeFade.h for the gains).
inline constexpr int kBlockFadeFrames = 256;

}  // namespace korvane
