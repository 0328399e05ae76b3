#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "platform/audio/graph/AudioBackend.h"

namespace korvane {

class AudioRenderer;

// No device: a thread pulls the graph at real-time pace and drops the audio, so the app plays
// (and its clocks move) on a machine without a sound card.
class NullBackend final : public AudioBackend {
  public:
    explicit NullBackend(AudioRenderer& renderer, int blockFrames = 512);
    ~NullBackend() override;
    NullBackend(const NullBackend&) = delete;
    NullBackend& operator=(const NullBackend&) = delete;

    std::string name() const override { return "null"; }
    bool start() override;
    void stop() override;
    bool isRunning() const override { return m_running.load(std::memory_order_acquire); }
    double deviceSampleRate() const override { return 44100.0; }
    bool isRealTime() const override { return true; }

  private:
    void run();

    AudioRenderer& m_renderer;
    const int m_blockFrames;
    std::vector<float> m_scratch;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

}  // namespace korvane
