#pragma once

#include <atomic>
#include <cstdint>

#include "platform/ThreadRole.h"
#include "platform/audio/graph/AudioFormat.h"
#include "platform/audio/graph/AudioTime.h"

namespace korvane {

// The end of the graph: reports how far the output has rendered, in frames at 44 100 frames/s.
// The clock only moves forward, across stops and restarts, so differences between two readings
// are never negative.
class OutputNode {
  public:
    // Output time at the start of the latest render. thread: any
    AudioTime lastRenderTime() const {
        // Relaxed: a standalone counter; readers only need some recent value.
        return AudioTime{m_lastRenderTime.load(std::memory_order_relaxed), 44100.0};
    }
    // thread: any
    AudioFormat outputFormat() const { return AudioFormat{}; }

    // thread: audio
    void setLastRenderTime(std::int64_t sampleTime) noexcept {
        KORVANE_ASSERT_AUDIO_THREAD();
        m_lastRenderTime.store(sampleTime, std::memory_order_relaxed);
    }

  private:
    std::atomic<std::int64_t> m_lastRenderTime{0};
};

}  // namespace korvane
