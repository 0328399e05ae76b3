#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/audio/EdgeFade.h"
#include "platform/audio/SampleStorage.h"

namespace korvane {

// PCM audio as 32-bit floats, one sample array per audio channel (non-interleaved). The
// capacity is what was asked for; the frame length is what holds audio (a read may stop short).
// A faded view reads a stretch of another buffer's samples without copying them and is faded
// in and/or out when played (see EdgeFade.h): a block cut from a decoded stem is then no fresh
// memory to fault in and fill.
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

    // `count` frames of `source` from `start` (both clamped to what it holds), read-only, to be
    // faded at its ends by `fades` when played. Keeps the source alive. thread: any
    static std::shared_ptr<const AudioBuffer> fadedView(std::shared_ptr<const AudioBuffer> source,
                                                        std::int64_t start, std::int64_t count,
                                                        EdgeFades fades) {
        auto view = std::make_shared<AudioBuffer>();
        start = std::clamp<std::int64_t>(start, 0, source->frameLength());
        count = std::clamp<std::int64_t>(count, 0, source->frameLength() - start);
        view->m_channelCount = source->channelCount();
        view->m_capacity = count;
        view->m_frameLength = count;
        view->m_sampleRate = source->sampleRate();
        view->m_viewStart = start;
        view->m_edgeFades = EdgeFades{std::max(fades.in, 0), std::max(fades.out, 0)};
        view->m_source = std::move(source);
        return view;
    }
    // The same, faded over `edgeFadeFrames` at both ends. thread: any
    static std::shared_ptr<const AudioBuffer> fadedView(std::shared_ptr<const AudioBuffer> source,
                                                        std::int64_t start, std::int64_t count,
                                                        int edgeFadeFrames) {
        return fadedView(std::move(source), start, count,
                         EdgeFades{edgeFadeFrames, edgeFadeFrames});
    }

    int channelCount() const { return m_channelCount; }
    std::int64_t capacity() const { return m_capacity; }
    std::int64_t frameLength() const { return m_frameLength; }
    double sampleRate() const { return m_sampleRate; }
    // Memory the samples take, by capacity (what caches and pools count); a view owns none.
    std::size_t byteSize() const {
        return m_source ? 0
                        : static_cast<std::size_t>(m_channelCount) *
                              static_cast<std::size_t>(m_capacity) * sizeof(float);
    }
    // Frames faded in and out at the ends when played; none for audio that plays as it stands.
    EdgeFades edgeFades() const { return m_edgeFades; }

    // Clamped to [0, capacity].
    void setFrameLength(std::int64_t frames) {
        m_frameLength = std::clamp<std::int64_t>(frames, 0, m_capacity);
    }

    float* channel(int index) {
        assert(!m_source && "a view is read-only");
        return m_samples.data() + offset(index);
    }
    const float* channel(int index) const {
        return m_source ? m_source->channel(index) + m_viewStart : m_samples.data() + offset(index);
    }

  private:
    std::size_t offset(int index) const {
        return static_cast<std::size_t>(index) * static_cast<std::size_t>(m_capacity);
    }

    int m_channelCount = 0;
    std::int64_t m_capacity = 0;
    std::int64_t m_frameLength = 0;
    double m_sampleRate = 44100.0;
    SampleStorage m_samples;
    std::shared_ptr<const AudioBuffer> m_source;  // set for a view
    std::int64_t m_viewStart = 0;
    EdgeFades m_edgeFades;
};

}  // namespace korvane
