// Reading one 8-beat block for every channel of a six-channel genre (five instruments and the
// metronome), from AAC stems: cold (every file decoded) and again (the decoded files and the
// prepared slices are kept, so a repeated block is shared rather than copied).
// Figures only; nothing here fails on time.
#include <benchmark/benchmark.h>

#include "BenchContent.h"
#include "engine/EngineAssets.h"
#include "model/ContentLayout.h"
#include "model/GenreCatalogue.h"
#include "model/VXTrackItem.h"
#include "platform/audio/DecodedFileCache.h"

namespace korvane {
namespace {

using bench::benchContent;

constexpr std::size_t kChannels = bench::kInstruments + 1;  // and the metronome
const VXTrackItem kBlock{0, 0, 0, 8};

void readBlock(EngineAssets& assets, const VXTrackItem& block) {
    for (std::size_t channel = 0; channel < kChannels; ++channel) {
        auto buffer = assets.bufferFromFile(assets.assetPathForChannel(channel, block), 0, 0, false,
                                            8, channel == 0);
        benchmark::DoNotOptimize(buffer);
    }
}

// Assets on the bench content with a decoded-file cache of their own.
struct Reader {
    DecodedFileCache files;
    EngineAssets assets{benchContent().catalogue.layout(), files};
    Reader() {
        assets.setCurrentGenre(&benchContent().genre);
        assets.setCurrentStyle(&benchContent().style);
        assets.calculateFramesPerBeat();
    }
};

void BM_BlockOfSixChannelsCold(benchmark::State& state) {
    Reader reader;
    for (auto _ : state) {
        state.PauseTiming();
        reader.files.clear();
        state.ResumeTiming();
        readBlock(reader.assets, kBlock);
    }
}
BENCHMARK(BM_BlockOfSixChannelsCold)->Unit(benchmark::kMillisecond);

void BM_BlockOfSixChannelsCached(benchmark::State& state) {
    Reader reader;
    readBlock(reader.assets, kBlock);
    for (auto _ : state) readBlock(reader.assets, kBlock);
}
BENCHMARK(BM_BlockOfSixChannelsCached)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
