#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioBuffer.h"

namespace korvane {

// Recycles audio buffers of the shapes a player keeps asking for (one block of one style), so
// reading a block does not pay for allocating and first touching fresh memory each time. A
// buffer handed out returns here when its last holder lets go; the pool may be dropped first.
// Returning takes a short lock, so the last holder must not be the audio thread.
class AudioBufferPool {
  public:
    static constexpr std::size_t kDefaultByteLimit = std::size_t{64} << 20;

    explicit AudioBufferPool(std::size_t byteLimit = kDefaultByteLimit);
    AudioBufferPool(const AudioBufferPool&) = delete;
    AudioBufferPool& operator=(const AudioBufferPool&) = delete;

    // A buffer of exactly this shape with frame length 0; its samples hold whatever its
    // previous use left. Reuses a returned buffer when one fits. thread: any
    std::shared_ptr<AudioBuffer> acquire(int channelCount, std::int64_t capacity,
                                         double sampleRate);
    // Bytes of idle buffers kept for reuse. thread: any
    std::size_t idleBytes() const;

  private:
    struct Shelf {
        std::mutex mutex;
        std::vector<std::unique_ptr<AudioBuffer>> idle;
        std::size_t bytes = 0;
        std::size_t byteLimit = 0;
        void giveBack(AudioBuffer* buffer);
    };

    std::shared_ptr<Shelf> m_shelf;
};

}  // namespace korvane
