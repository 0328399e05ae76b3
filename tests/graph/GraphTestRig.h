#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/VirtualTimeRunLoop.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/graph/AudioGraph.h"
#include "platform/audio/graph/OfflineBackend.h"

namespace korvane::test {

using BufferPtr = std::shared_ptr<const AudioBuffer>;

// Distinct, exactly representable, non-zero samples (the second channel negated), so any lost,
// repeated or shifted frame shows. Different tags give different values.
BufferPtr makeRamp(int channels, std::int64_t frames, int tag);
// A sine at `hz` on every channel.
BufferPtr makeSine(double hz, std::int64_t frames, float amplitude = 0.5f, int channels = 2);
// Uniform noise in [-0.5, 0.5] from a fixed seed; no two samples alike in practice.
BufferPtr makeNoise(int channels, std::int64_t frames, unsigned seed);
// One channel of zeros with `value` at each of `positions`.
BufferPtr makeImpulses(std::int64_t frames, const std::vector<std::int64_t>& positions,
                       float value);

// The frequency in [low, high] Hz (1 Hz steps) with the most energy in `samples` at 44.1 kHz.
double dominantFrequency(const float* samples, std::size_t count, double low, double high);

// Buffers that arrived on the main queue, in order: (tag, outcome).
class CompletionLog {
  public:
    PlayerNode::Completion track(int tag);
    const std::vector<std::pair<int, BufferOutcome>>& entries() const { return m_entries; }

  private:
    std::vector<std::pair<int, BufferOutcome>> m_entries;
};

// A graph on the offline back end whose main queue is a virtual-time loop advanced by exactly
// the audio rendered.
class OfflineRig {
  public:
    explicit OfflineRig(int players = 8, int chunkFrames = 512,
                        int queueCapacity = AudioGraph::kDefaultQueueCapacity);

    // Renders `frames` frames and returns them (stereo).
    AudioBuffer render(std::int64_t frames);
    // Renders and appends to `into` (which must have room).
    void renderInto(AudioBuffer& into, std::int64_t frames);

    VirtualTimeRunLoop loop;
    AudioGraph graph;
    OfflineBackend* backend = nullptr;
};

// Copies `count` frames of `channel` of `buffer` from `from`.
std::vector<float> samples(const AudioBuffer& buffer, int channel, std::int64_t from,
                           std::int64_t count);

}  // namespace korvane::test
