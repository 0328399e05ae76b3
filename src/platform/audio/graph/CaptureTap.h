#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/graph/AudioTime.h"
#include "platform/audio/graph/SpscQueue.h"

namespace korvane {

// Copies a node's output into 512-frame stereo buffers on the audio thread and hands them to a
// block off it. Chunks travel through a fixed pool, so capturing never allocates; when the
// receiver falls behind, audio is dropped and counted rather than waited for.
class CaptureTap {
  public:
    static constexpr int kFrames = 512;
    static constexpr int kChannels = 2;
    // Receives each full buffer and the output time of its first frame.
    using Block = std::function<void(const AudioBuffer& buffer, AudioTime time)>;

    CaptureTap();
    CaptureTap(const CaptureTap&) = delete;
    CaptureTap& operator=(const CaptureTap&) = delete;

    // Replaces any block; capture starts with the next render. thread: any except audio
    void install(Block block);
    // Once it returns, the block is not called again (it may be called from inside the block).
    // thread: any except audio
    void remove();
    // thread: any
    bool isInstalled() const;
    // Frames dropped because the receiver fell behind. thread: any
    std::int64_t droppedFrames() const;

    // Copies `frames` frames; true when a full buffer is waiting for `deliver`. thread: audio
    bool capture(const float* const* channels, int frames, std::int64_t outputTime) noexcept;
    // Calls the block for each full buffer. thread: any except audio
    void deliver();

  private:
    struct Chunk {
        int index = -1;
        std::uint32_t generation = 0;
        std::int64_t time = 0;
    };
    static constexpr int kChunkCount = 64;

    float* chunkChannel(int index, int channel) noexcept;

    std::vector<float> m_pool;
    SpscQueue<Chunk> m_full{kChunkCount};  // audio -> receiver
    SpscQueue<int> m_free{kChunkCount};    // receiver -> audio

    // 0 while no block is installed; each install takes a new value so that chunks captured
    // for an earlier block never reach a later one.
    std::atomic<std::uint32_t> m_generation{0};
    std::atomic<std::int64_t> m_dropped{0};

    // Audio side.
    Chunk m_current;
    int m_filled = 0;

    // Receiver side.
    std::recursive_mutex m_deliveryMutex;
    std::uint32_t m_lastGeneration = 0;
    std::shared_ptr<Block> m_block;
    AudioBuffer m_delivery{kChannels, kFrames};
};

}  // namespace korvane
