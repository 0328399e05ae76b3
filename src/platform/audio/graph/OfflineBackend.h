#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/audio/graph/AudioBackend.h"

namespace korvane {

class AudioBuffer;
class AudioRenderer;

// Manual rendering: the caller pulls output as fast as the CPU allows. After every chunk the
// finished buffers and captured audio are delivered on the calling thread and a hook learns how
// much audio time passed (so a virtual-time run loop can be advanced by exactly that), which
// keeps a whole run deterministic.
class OfflineBackend final : public AudioBackend {
  public:
    static constexpr int kMaxChunkFrames = 8192;
    // Called after each chunk with its length in seconds.
    using ChunkHook = std::function<void(double seconds)>;

    explicit OfflineBackend(AudioRenderer& renderer, int chunkFrames = 512);

    std::string name() const override { return "offline"; }
    bool start() override;
    void stop() override;
    bool isRunning() const override { return m_running.load(std::memory_order_acquire); }
    double deviceSampleRate() const override { return 44100.0; }
    bool isRealTime() const override { return false; }

    int chunkFrames() const { return m_chunkFrames; }
    // Frames rendered since creation; a hook may advance a clock to exactly this. thread: main
    std::int64_t renderedFrames() const { return m_renderedFrames; }
    // thread: main
    void setChunkHook(ChunkHook hook);

    // Pulls up to `frames` stereo frames and appends them to `destination` (after its frame
    // length), or drops them when it is null. Stops early when a task run by the hook stops the
    // back end. Returns the frames rendered: 0 when not started, or when the destination is not
    // stereo or lacks the capacity. thread: main
    std::int64_t renderFrames(std::int64_t frames, AudioBuffer* destination = nullptr);

  private:
    AudioRenderer& m_renderer;
    const int m_chunkFrames;
    std::vector<float> m_scratch;
    std::atomic<bool> m_running{false};
    ChunkHook m_hook;
    std::int64_t m_renderedFrames = 0;
};

}  // namespace korvane
