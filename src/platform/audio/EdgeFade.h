#pragma once

#include <algorithm>
#include <cstdint>

namespace korvane {

// How many frames a stretch fades in over at its start and out over at its end; 0 for none.
struct EdgeFades {
    int in = 0;
    int out = 0;
    bool operator==(const EdgeFades&) const = default;
};

// The sample at `frame` of a `length`-frame stretch faded in and out: frame j of the first
// in + 1 is scaled by j / in (frame 0 silent), and frame k of the last out by (length − k) / out.
// The two are applied one after the other in double precision, so a sample faded here is the
// very float a buffer faded in place holds. thread: any (audio included)
inline float edgeFadedSample(float sample, std::int64_t frame, std::int64_t length,
                             EdgeFades fades) noexcept {
    if (fades.in > 0 && frame <= std::min<std::int64_t>(fades.in, length - 1)) {
        sample = static_cast<float>(sample *
                                    (static_cast<double>(frame) / static_cast<double>(fades.in)));
    }
    if (fades.out > 0 && frame >= std::max<std::int64_t>(length - fades.out, 0)) {
        sample = static_cast<float>(
            sample * (static_cast<double>(length - frame) / static_cast<double>(fades.out)));
    }
    return sample;
}

// The same fade over `fadeFrames` at both ends. thread: any (audio included)
inline float edgeFadedSample(float sample, std::int64_t frame, std::int64_t length,
                             int fadeFrames) noexcept {
    return edgeFadedSample(sample, frame, length, EdgeFades{fadeFrames, fadeFrames});
}

// Whether `frame` of a `length`-frame stretch is changed by the fades above. thread: any
inline bool onFadedEdge(std::int64_t frame, std::int64_t length, EdgeFades fades) noexcept {
    return (fades.in > 0 && frame < fades.in) || (fades.out > 0 && frame > length - fades.out);
}
inline bool onFadedEdge(std::int64_t frame, std::int64_t length, int fadeFrames) noexcept {
    return onFadedEdge(frame, length, EdgeFades{fadeFrames, fadeFrames});
}

}  // namespace korvane
