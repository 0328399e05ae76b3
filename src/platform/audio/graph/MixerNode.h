#pragma once

#include <atomic>
#include <memory>

#include "platform/audio/graph/AudioFormat.h"

namespace korvane {

// Sums the players into one stereo bus: each input has its own gain, the sum an output gain.
// Gains are plain atomics read once per render block.
class MixerNode {
  public:
    explicit MixerNode(int inputCount);
    MixerNode(const MixerNode&) = delete;
    MixerNode& operator=(const MixerNode&) = delete;

    int inputCount() const { return m_inputCount; }

    // Out-of-range inputs are ignored (and read as 0). thread: any
    void setInputVolume(int input, float volume);
    float inputVolume(int input) const;

    // Leaves an input out of the sum whatever its volume (a capture of some players alone),
    // without touching the volume its player keeps. thread: any
    void setInputHeard(int input, bool heard);
    // The gain the sum applies: the volume, or 0 for an input left out. thread: any
    float inputGain(int input) const;

    // thread: any
    void setOutputVolume(float volume);
    float outputVolume() const;

    // thread: any
    AudioFormat outputFormat() const;

  private:
    const int m_inputCount;
    std::unique_ptr<std::atomic<float>[]> m_inputVolumes;
    std::unique_ptr<std::atomic<bool>[]> m_inputsHeard;
    std::atomic<float> m_outputVolume{1.0f};
};

}  // namespace korvane
