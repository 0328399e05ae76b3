/*
 * Resamples the 44 100 frames/s stereo output of a source renderer to a device rate using
 * libsamplerate's callback API. `render` asks the converter state for interleaved output, and
 * whenever it needs input the library calls `supply`, which renders 256 planar frames from the
 * source and interleaves them. Every buffer is allocated in the constructor.
 */
#include "platform/audio/graph/RateConverter.h"

#include <samplerate.h>

#include <algorithm>

#include "platform/ThreadRole.h"

namespace korvane {

RateConverter::RateConverter(AudioRenderer& source, double outputRate)
    : m_source(source),
      m_outputRate(outputRate),
      m_ratio(outputRate / source.outputFormat().sampleRate),
      m_sourcePlanar(2 * kSourceFrames),
      m_sourceInterleaved(2 * kSourceFrames),
      m_outputInterleaved(2 * kOutputFrames) {
    int error = 0;
    // An invalid ratio leaves `m_state` null: `isValid` is then false and `render` writes only
    // silence.
    if (src_is_valid_ratio(m_ratio)) {
        m_state =
            src_callback_new(&RateConverter::supply, SRC_SINC_MEDIUM_QUALITY, 2, &error, this);
    }
}

RateConverter::~RateConverter() {
    if (m_state) src_delete(m_state);
}

long RateConverter::supply(void* self, float** data) {
    auto& converter = *static_cast<RateConverter*>(self);
    float* planar[2] = {converter.m_sourcePlanar.data(),
                        converter.m_sourcePlanar.data() + kSourceFrames};
    converter.m_source.render(planar, kSourceFrames);
    for (int i = 0; i < kSourceFrames; ++i) {
        converter.m_sourceInterleaved[static_cast<std::size_t>(2 * i)] = planar[0][i];
        converter.m_sourceInterleaved[static_cast<std::size_t>(2 * i + 1)] = planar[1][i];
    }
    *data = converter.m_sourceInterleaved.data();
    // Always a full 256-frame block; the source never signals an end, so the library never
    // flushes.
    return kSourceFrames;
}

void RateConverter::render(float* const* outputs, int frames) noexcept {
    const ScopedThreadRole audio(ThreadRole::Audio);
    int done = 0;
    while (m_state && done < frames) {
        const int wanted = std::min(frames - done, kOutputFrames);
        // Asks for at most kOutputFrames per read, the size of the interleaved output buffer.
        const long got = src_callback_read(m_state, m_ratio, wanted, m_outputInterleaved.data());
        if (got <= 0) break;
        for (long i = 0; i < got; ++i) {
            outputs[0][done + i] = m_outputInterleaved[static_cast<std::size_t>(2 * i)];
            outputs[1][done + i] = m_outputInterleaved[static_cast<std::size_t>(2 * i + 1)];
        }
        done += static_cast<int>(got);
    }
    // Frames the library did not deliver (or every frame, when there is no state) are zeroed, so
    // the device never plays stale data.
    for (int c = 0; c < 2; ++c) std::fill(outputs[c] + done, outputs[c] + frames, 0.0f);
}

}  // namespace korvane
