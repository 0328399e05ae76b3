/*
 * Builds the test signals as full-length buffers at 44.1 kHz, finds a signal's strongest frequency
 * by a Goertzel scan, records completions in arrival order, and wraps an AudioGraph in an offline
 * back end. After each rendered chunk, the back end's chunk hook moves the virtual-time loop to
 * the time of the audio rendered so far. Timers and main-queue work therefore run in step with the
 * audio. Callers render either into a fresh stereo buffer or into one they own, then copy ranges
 * out with samples() to compare them.
 */
#include "GraphTestRig.h"

#include <cmath>
#include <numbers>
#include <random>

namespace korvane::test {

namespace {

// Allocates `frames` frames at 44.1 kHz and sets the frame length to all of them, so every frame
// the generators write counts as valid data.
std::shared_ptr<AudioBuffer> blank(int channels, std::int64_t frames) {
    auto buffer = std::make_shared<AudioBuffer>(channels, frames, 44100.0);
    buffer->setFrameLength(frames);
    return buffer;
}

}  // namespace

BufferPtr makeRamp(int channels, std::int64_t frames, int tag) {
    auto buffer = blank(channels, frames);
    for (std::int64_t i = 0; i < frames; ++i) {
        // An integer below 2^23 over 2^23 is exact in single precision.
        const auto step = static_cast<float>((tag * 100003 + i + 1) % (1 << 23));
        const float value = step / static_cast<float>(1 << 23);
        // Negating the second channel makes a left/right swap show as a sign change.
        for (int c = 0; c < channels; ++c) buffer->channel(c)[i] = c == 0 ? value : -value;
    }
    return buffer;
}

BufferPtr makeSine(double hz, std::int64_t frames, float amplitude, int channels) {
    auto buffer = blank(channels, frames);
    for (std::int64_t i = 0; i < frames; ++i) {
        const auto value = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / 44100.0));
        for (int c = 0; c < channels; ++c) buffer->channel(c)[i] = value;
    }
    return buffer;
}

BufferPtr makeNoise(int channels, std::int64_t frames, unsigned seed) {
    auto buffer = blank(channels, frames);
    // A fixed seed gives the same noise on every run, so results stay repeatable.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    for (int c = 0; c < channels; ++c) {
        for (std::int64_t i = 0; i < frames; ++i) buffer->channel(c)[i] = uniform(random);
    }
    return buffer;
}

BufferPtr makeImpulses(std::int64_t frames, const std::vector<std::int64_t>& positions,
                       float value) {
    auto buffer = blank(1, frames);
    // Each position must lie in [0, frames); nothing here checks the bounds.
    for (const std::int64_t at : positions) buffer->channel(0)[at] = value;
    return buffer;
}

// Tries every whole frequency from `low` to `high`, so the cost is (high - low + 1) × count. The
// strict comparison keeps the lower frequency on ties.
double dominantFrequency(const float* samples, std::size_t count, double low, double high) {
    double best = low;
    double bestPower = -1.0;
    for (double hz = low; hz <= high; hz += 1.0) {
        // Goertzel filter at `hz`.
        const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * hz / 44100.0);
        double previous = 0.0;
        double beforePrevious = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            const double current = samples[i] + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        // Goertzel power: s1² + s2² − coefficient·s1·s2, taken from the last two filter states.
        const double power = previous * previous + beforePrevious * beforePrevious -
                             coefficient * previous * beforePrevious;
        if (power > bestPower) {
            bestPower = power;
            best = hz;
        }
    }
    return best;
}

PlayerNode::Completion CompletionLog::track(int tag) {
    // The completion captures `this`, so the log must outlive every completion it hands out.
    return [this, tag](BufferOutcome outcome) { m_entries.emplace_back(tag, outcome); };
}

OfflineRig::OfflineRig(int players, int chunkFrames, int queueCapacity)
    : graph(loop, players, queueCapacity) {
    auto offline = std::make_unique<OfflineBackend>(graph, chunkFrames);
    // The raw pointer is kept before ownership moves to the graph. It stays usable only while the
    // graph holds the back end.
    backend = offline.get();
    backend->setChunkHook([this](double) {
        // After 512 frames this moves the loop to 512 / 44100 ≈ 0.0116 s, so anything due by then
        // runs before the next chunk.
        loop.advanceTo(static_cast<double>(backend->renderedFrames()) / 44100.0);
    });
    graph.setBackend(std::move(offline));
    graph.start();
}

AudioBuffer OfflineRig::render(std::int64_t frames) {
    AudioBuffer out(2, frames);
    renderInto(out, frames);
    return out;
}

void OfflineRig::renderInto(AudioBuffer& into, std::int64_t frames) {
    backend->renderFrames(frames, &into);
}

std::vector<float> samples(const AudioBuffer& buffer, int channel, std::int64_t from,
                           std::int64_t count) {
    const float* data = buffer.channel(channel);
    // The range [from, from + count) must lie inside the channel; nothing here checks the bounds.
    return std::vector<float>(data + from, data + from + count);
}

}  // namespace korvane::test
