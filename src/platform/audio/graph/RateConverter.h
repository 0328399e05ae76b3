#pragma once

#include <memory>
#include <vector>

#include "platform/audio/graph/AudioRenderer.h"

struct SRC_STATE_tag;

namespace korvane {

// Sits between a device running at another rate and the graph: pulls 44 100 frames/s stereo
// from `source` and renders it at the device rate. The content clock stays at 44 100; only the
// way out is resampled (libsamplerate, allocation-free after construction).
class RateConverter final : public AudioRenderer {
  public:
    RateConverter(AudioRenderer& source, double outputRate);
    ~RateConverter() override;
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // False when libsamplerate refused the ratio. thread: any
    bool isValid() const { return m_state != nullptr; }
    double outputRate() const { return m_outputRate; }

    // thread: audio
    void render(float* const* outputs, int frames) noexcept override;
    void deliverPending() override { m_source.deliverPending(); }
    AudioFormat outputFormat() const override { return AudioFormat{m_outputRate, 2}; }

  private:
    static constexpr int kSourceFrames = 256;
    static constexpr int kOutputFrames = 1024;

    static long supply(void* self, float** data);

    AudioRenderer& m_source;
    const double m_outputRate;
    const double m_ratio;
    SRC_STATE_tag* m_state = nullptr;
    std::vector<float> m_sourcePlanar;       // 2 x kSourceFrames
    std::vector<float> m_sourceInterleaved;  // kSourceFrames x 2
    std::vector<float> m_outputInterleaved;  // kOutputFrames x 2
};

}  // namespace korvane
