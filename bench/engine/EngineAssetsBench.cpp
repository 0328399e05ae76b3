// Reading one 8-beat block for every channel of a six-channel genre (five instruments and the
// metronome), from AAC stems: cold (every file decoded) and from the decoded-file cache.
// Figures only; nothing here fails on time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>

#include "engine/EngineAssets.h"
#include "model/ContentLayout.h"
#include "model/GenreCatalogue.h"
#include "model/VXTrackItem.h"
#include "platform/audio/AacEncoder.h"
#include "platform/audio/DecodedFileCache.h"

namespace korvane {
namespace {
namespace fs = std::filesystem;

constexpr std::int64_t kBlockFrames = 176400;  // 8 beats at 120 BPM
constexpr std::size_t kChannels = 6;

AudioBuffer hits(std::uint32_t seed) {
    AudioBuffer audio(2, 2 * kBlockFrames);
    audio.setFrameLength(audio.capacity());
    std::minstd_rand noise(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (std::int64_t i = 0; i < audio.frameLength(); ++i) {
        const double sinceHit = static_cast<double>(i % 11025) / 44100.0;
        const float value = static_cast<float>(0.4 * std::exp(-sinceHit * 25.0)) * uniform(noise);
        audio.channel(0)[i] = value;
        audio.channel(1)[i] = 0.8f * value;
    }
    return audio;
}

// A resources folder with one genre of five instrument channels at 120 BPM 4/4.
struct Content {
    fs::path root = fs::temp_directory_path() / "korvane-engine-bench";
    StorageRoots roots{root / "resources", root / "library", root / "documents", root / "temp",
                       root / "config"};
    std::ostringstream warnings;
    GenreCatalogue catalogue{roots, Value::parse(R"([{"Name": "Bench", "SubGenres": [
        {"Name": "Six", "Folder": "Six", "File": "SX", "BPM": 120, "TimeSignature": 0,
         "Initial": true, "Descriptors": ["DRUMS", "PERC", "TAMB", "TOMS", "HATS"],
         "Styles": [{"Number": 1, "BPM": 120, "TimeSignature": 0}]}]}])"),
                             warnings};
    const VXGenre& genre = *catalogue.genreByName("Six");
    const VXStyle& style = *genre.styles()[0];
    VXTrackItem block{0, 0, 0, 8};

    Content() {
        for (std::size_t channel = 0; channel + 1 < kChannels; ++channel) {
            const fs::path stem = *ContentLayout::stemPath(genre, channel, 1);
            fs::create_directories(stem.parent_path());
            encodeM4a(hits(static_cast<std::uint32_t>(channel + 1)), stem);
        }
        encodeM4a(hits(99), catalogue.layout().metronomeTwoBarPath(1));
        AudioBuffer silence(2, kBlockFrames);
        silence.setFrameLength(kBlockFrames);
        encodeM4a(silence, catalogue.layout().silencePath(style));
    }
};

Content& content() {
    static Content shared;
    return shared;
}

void readBlock(EngineAssets& assets, const VXTrackItem& block) {
    for (std::size_t channel = 0; channel < kChannels; ++channel) {
        auto buffer = assets.bufferFromFile(assets.assetPathForChannel(channel, block), 0, 0, false,
                                            8, channel == 0);
        benchmark::DoNotOptimize(buffer);
    }
}

void BM_BlockOfSixChannelsCold(benchmark::State& state) {
    Content& c = content();
    DecodedFileCache files;
    EngineAssets assets(c.catalogue.layout(), files);
    assets.setCurrentGenre(&c.genre);
    assets.setCurrentStyle(&c.style);
    assets.calculateFramesPerBeat();
    for (auto _ : state) {
        state.PauseTiming();
        files.clear();
        state.ResumeTiming();
        readBlock(assets, c.block);
    }
}
BENCHMARK(BM_BlockOfSixChannelsCold)->Unit(benchmark::kMillisecond);

void BM_BlockOfSixChannelsCached(benchmark::State& state) {
    Content& c = content();
    DecodedFileCache files;
    EngineAssets assets(c.catalogue.layout(), files);
    assets.setCurrentGenre(&c.genre);
    assets.setCurrentStyle(&c.style);
    assets.calculateFramesPerBeat();
    readBlock(assets, c.block);
    for (auto _ : state) readBlock(assets, c.block);
}
BENCHMARK(BM_BlockOfSixChannelsCached)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
