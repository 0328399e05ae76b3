// Speed of the audio-file layer: decoding a stem, serving slices from the decoded-file cache,
// encoding a stem. Figures only; nothing here fails on time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>

#include "platform/audio/AacEncoder.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/DecodedFileCache.h"

namespace korvane {
namespace {
namespace fs = std::filesystem;

constexpr std::int64_t kStemFrames = 176400;  // two bars of 4/4 at 120 BPM

AudioBuffer drumLikeStem() {
    AudioBuffer audio(2, kStemFrames);
    audio.setFrameLength(kStemFrames);
    std::minstd_rand noise(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (std::int64_t i = 0; i < kStemFrames; ++i) {
        const double sinceHit = static_cast<double>(i % 11025) / 44100.0;
        const float envelope = static_cast<float>(std::exp(-sinceHit * 30.0));
        const float body = static_cast<float>(std::sin(2.0 * std::numbers::pi * 60.0 * sinceHit));
        audio.channel(0)[i] = 0.5f * envelope * (body + 0.3f * uniform(noise));
        audio.channel(1)[i] = 0.5f * envelope * (body + 0.3f * uniform(noise));
    }
    return audio;
}

// One stem on disk for the whole run.
const fs::path& stemPath() {
    static const fs::path path = [] {
        const fs::path folder = fs::temp_directory_path() / "korvane-audio-bench";
        fs::create_directories(folder);
        const fs::path stem = folder / "stem.m4a";
        encodeM4a(drumLikeStem(), stem);
        return stem;
    }();
    return path;
}

void BM_DecodeStemCold(benchmark::State& state) {
    const fs::path& stem = stemPath();
    for (auto _ : state) {
        auto audio = AudioFileReader::readAll(stem);
        benchmark::DoNotOptimize(audio);
    }
    state.SetItemsProcessed(state.iterations() * kStemFrames);
}
BENCHMARK(BM_DecodeStemCold)->Unit(benchmark::kMillisecond);

// An 8-beat slice copied from the cache into a buffer that is reused.
void BM_CachedSliceReusedBuffer(benchmark::State& state) {
    DecodedFileCache cache;
    const fs::path& stem = stemPath();
    cache.file(stem);
    AudioBuffer slice(2, kStemFrames);
    for (auto _ : state) {
        cache.readSlice(stem, 0, kStemFrames, slice);
        benchmark::DoNotOptimize(slice.channel(0));
    }
}
BENCHMARK(BM_CachedSliceReusedBuffer)->Unit(benchmark::kMicrosecond);

// The same with a new buffer each time: shows what first-touch allocation adds.
void BM_CachedSliceNewBuffer(benchmark::State& state) {
    DecodedFileCache cache;
    const fs::path& stem = stemPath();
    cache.file(stem);
    for (auto _ : state) {
        AudioBuffer slice(2, kStemFrames);
        cache.readSlice(stem, 0, kStemFrames, slice);
        benchmark::DoNotOptimize(slice.channel(0));
    }
}
BENCHMARK(BM_CachedSliceNewBuffer)->Unit(benchmark::kMicrosecond);

void BM_EncodeStem(benchmark::State& state) {
    const AudioBuffer stem = drumLikeStem();
    const fs::path out = stemPath().parent_path() / "encoded.m4a";
    for (auto _ : state) encodeM4a(stem, out);
    state.SetItemsProcessed(state.iterations() * kStemFrames);
}
BENCHMARK(BM_EncodeStem)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
