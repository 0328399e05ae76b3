#pragma once

#include <cstdint>

#include "platform/audio/EdgeFade.h"

namespace korvane {

// Frames over which a block fades where it cuts into a recording, so it meets its neighbours
// without a click (see EdgeFade.h for the gains).
inline constexpr int kBlockFadeFrames = 256;

// The fades of `count` frames of a `fileLength`-frame recording from `start`: in where the
// slice starts after the recording's first frame, out where it stops before its last. A slice
// that starts or ends with its recording plays that end as recorded. thread: any
constexpr EdgeFades blockFades(std::int64_t start, std::int64_t count,
                               std::int64_t fileLength) noexcept {
    return EdgeFades{start > 0 ? kBlockFadeFrames : 0,
                     start + count < fileLength ? kBlockFadeFrames : 0};
}

}  // namespace korvane
