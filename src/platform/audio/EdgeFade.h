#pragma once

#include <algorithm>
#include <cstdint>

namespace korvane {

// The sample at `frame` of a `length`-frame stretch faded in and out over `fadeFrames`: frame j
// of the first fadeFrames + 1 is scaled by j / fadeFrames (frame 0 silent), and frame k of the
// last fadeFrames by (length − k) / fadeFrames. The two are applied one after the other in
// double precision, so a sample faded here is the very float a buffer faded in place holds.
// thread: any (audio included)
inline float edgeFadedSample(float sample, std::int64_t frame, std::int64_t length,
                             int fadeFrames) noexcept {
    if (fadeFrames <= 0) return sample;
    const auto steps = static_cast<double>(fadeFrames);
    if (frame <= std::min<std::int64_t>(fadeFrames, length - 1)) {
        sample = static_cast<float>(sample * (static_cast<double>(frame) / steps));
    }
    if (frame >= std::max<std::int64_t>(length - fadeFrames, 0)) {
        sample = static_cast<float>(sample * (static_cast<double>(length - frame) / steps));
    }
    return sample;
}

// Whether `frame` of a `length`-frame stretch is changed by the fades above. thread: any
inline bool onFadedEdge(std::int64_t frame, std::int64_t length, int fadeFrames) noexcept {
    return fadeFrames > 0 && (frame < fadeFrames || frame > length - fadeFrames);
}

}  // namespace korvane
