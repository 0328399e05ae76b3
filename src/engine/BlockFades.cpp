/*
 * Ramps each channel of a buffer in place: gain j/256 over its opening frames and (length−k)/256
 * over its last 256, so a block meets silence without a click.
 */
#include "engine/BlockFades.h"

#include <algorithm>
#include <cstdint>

namespace korvane {

void applyBlockFades(AudioBuffer& buffer) {
    const std::int64_t length = buffer.frameLength();
    if (length <= 0) return;
    constexpr double kSteps = kBlockFadeFrames;
    // The clamps keep short buffers in range: with 100 frames each ramp spans all of them.
    const std::int64_t fadeInEnd = std::min<std::int64_t>(kBlockFadeFrames, length - 1);
    const std::int64_t fadeOutStart = std::max<std::int64_t>(length - kBlockFadeFrames, 0);
    for (int c = 0; c < buffer.channelCount(); ++c) {
        float* samples = buffer.channel(c);
        for (std::int64_t j = 0; j <= fadeInEnd; ++j) {
            samples[j] = static_cast<float>(samples[j] * (static_cast<double>(j) / kSteps));
        }
        for (std::int64_t k = fadeOutStart; k < length; ++k) {
            samples[k] =
                static_cast<float>(samples[k] * (static_cast<double>(length - k) / kSteps));
        }
    }
}

}  // namespace korvane
