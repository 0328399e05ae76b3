#pragma once

#include "platform/audio/AudioBuffer.h"

namespace korvane {

// Frames over which every block buffer fades in and out, so consecutive blocks meet without a
// click.
inline constexpr int kBlockFadeFrames = 256;

// Fades the buffer's frames in place, in every audio channel: frame j of the first 257 is
// scaled by j / 256 (frame 0 silent, frame 256 unchanged), and of L frames, frame k of the last
// 256 by (L − k) / 256 (the last one by 1/256). Gains are computed in double precision; frames
// beyond the frame length are left alone, and an empty buffer is not touched. thread: any
void applyBlockFades(AudioBuffer& buffer);

}  // namespace korvane
