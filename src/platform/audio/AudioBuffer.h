#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/audio/SampleStorage.h"

namespace korvane {

// PCM audio as 32-bit floats, one sample array per audio channel (non-interleaved). The
// capacity is what was asked for; the frame length is what holds audio (a read may stop short).
class AudioBuffer {
  public:
    AudioBuffer() = default;
    // Allocates and zeroes `capacity` frames per channel; the frame length starts at 0. Throws
    // std::bad_alloc when the memory cannot be had.
    AudioBuffer(int channelCount, std::int64_t capacity, double sampleRate = 44100.0)
        : m_channelCount(std::max(channelCount, 0)),
          m_capacity(std::max<std::int64_t>(capacity, 0)),
          m_sampleRate(sampleRate),
          m_samples(static_cast<std::size_t>(m_channelCount) *
                    static_cast<std::size_t>(m_capacity)) {}

    int channelCount() const { return m_channelCount; }
    std::int64_t capacity() const { return m_capacity; }
    std::int64_t frameLength() const { return m_frameLength; }
    double sampleRate() const { return m_sampleRate; }
    // Memory the samples take, by capacity (what caches and pools count).
    std::size_t byteSize() const {
        return static_cast<std::size_t>(m_channelCount) * static_cast<std::size_t>(m_capacity) *
               sizeof(float);
    }

    // Clamped to [0, capacity].
    void setFrameLength(std::int64_t frames) {
        m_frameLength = std::clamp<std::int64_t>(frames, 0, m_capacity);
    }

    float* channel(int index) { return m_samples.data() + offset(index); }
    const float* channel(int index) const { return m_samples.data() + offset(index); }

  private:
    std::size_t offset(int index) const {
        return static_cast<std::size_t>(index) * static_cast<std::size_t>(m_capacity);
    }

    int m_channelCount = 0;
    std::int64_t m_capacity = 0;
    std::int64_t m_frameLength = 0;
    double m_sampleRate = 44100.0;
    SampleStorage m_samples;
};

}  // namespace korvane
