// Cost of one 512-frame render with eight playing players through the mixer and the time-pitch
// node, reported as how many times faster than real time it runs ("x_real_time").
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/VirtualTimeRunLoop.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/graph/AudioGraph.h"
#include "platform/audio/graph/OfflineBackend.h"

namespace korvane {
namespace {

// Frames per render call; also the block length in the x_real_time figure, where 512 frames at
// 44100 Hz is about 11.6 ms of audio.
constexpr int kFrames = 512;
constexpr int kPlayers = 8;

// Builds ten seconds of stereo noise in ±0.2 at 44100 Hz; each player gets its own seed, so the
// eight stems differ but are the same on every run.
std::shared_ptr<const AudioBuffer> makeStem(unsigned seed) {
    auto buffer = std::make_shared<AudioBuffer>(2, 10 * 44100);
    // Marks the whole capacity as valid, so the fill loop below writes all 441000 frames of each
    // channel.
    buffer->setFrameLength(buffer->capacity());
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-0.2f, 0.2f);
    for (int c = 0; c < 2; ++c) {
        for (std::int64_t i = 0; i < buffer->frameLength(); ++i)
            buffer->channel(c)[i] = uniform(random);
    }
    return buffer;
}

void renderWithPlayers(benchmark::State& state) {
    // The benchmark argument is a percentage: 100 gives rate 1.0 and 125 gives 1.25.
    const auto rate = static_cast<float>(state.range(0)) / 100.0f;
    VirtualTimeRunLoop loop;
    AudioGraph graph(loop, kPlayers);
    graph.setBackend(std::make_unique<OfflineBackend>(graph));
    graph.start();
    std::vector<std::shared_ptr<const AudioBuffer>> stems;
    for (int i = 0; i < kPlayers; ++i) stems.push_back(makeStem(static_cast<unsigned>(i)));
    // Buffers appended per player and not yet reported back; each completion handler decrements
    // its player's entry.
    std::vector<int> queued(kPlayers, 0);
    // Keeps four stems queued on every player, appending only as many as have completed since the
    // last top-up.
    auto topUp = [&] {
        for (int i = 0; i < kPlayers; ++i) {
            while (queued[static_cast<std::size_t>(i)] < 4) {
                graph.player(i).appendBuffer(
                    stems[static_cast<std::size_t>(i)],
                    [&queued, i](BufferOutcome) { --queued[static_cast<std::size_t>(i)]; });
                ++queued[static_cast<std::size_t>(i)];
            }
        }
    };
    topUp();
    for (int i = 0; i < kPlayers; ++i) {
        graph.player(i).setVolume(0.5f);
        graph.player(i).play();
    }
    graph.timePitch().setRate(rate);

    std::vector<float> left(kFrames);
    std::vector<float> right(kFrames);
    float* channels[2] = {left.data(), right.data()};
    std::int64_t rendered = 0;
    for (auto _ : state) {
        graph.render(channels, kFrames);
        benchmark::DoNotOptimize(left.data());
        rendered += kFrames;
        // Every 256 renders, which is 131072 frames or about 3 s of audio, the timer is paused so
        // that delivering completions, running the loop and re-queuing stay out of the measured
        // time.
        if (rendered % (kFrames * 256) == 0) {
            state.PauseTiming();
            graph.deliverPending();
            loop.runUntilIdle();
            topUp();
            state.ResumeTiming();
        }
    }
    // As a rate this counter is seconds of audio per second of run time: for example, 512 frames
    // taking 116 µs gives about 100.
    state.counters["x_real_time"] = benchmark::Counter(
        static_cast<double>(kFrames) / 44100.0 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

BENCHMARK(renderWithPlayers)
    ->ArgName("rate_percent")
    ->Arg(100)
    ->Arg(125)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
