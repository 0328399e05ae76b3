/*
 * Builds, once per program, a throwaway content tree for the engine benchmarks under a per-process
 * temp folder. A genre catalogue is read from an inline descriptor, and AAC files are then encoded
 * where the catalogue's layout expects them: stems for each instrument channel, a metronome, a
 * cymbal and silence. benchContent() returns a function-local static, so the content is made on
 * first use and deleted at exit.
 */
#include "BenchContent.h"

#include <unistd.h>

#include <cmath>
#include <random>
#include <string>
#include <system_error>

#include "model/ContentLayout.h"
#include "platform/audio/AacEncoder.h"

namespace korvane::bench {

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps two bench runs at once from sharing or deleting each other's
// folder.
fs::path benchRoot() {
    return fs::temp_directory_path() / ("korvane-engine-bench-" + std::to_string(getpid()));
}

}  // namespace

// A hit starts every 11025 frames (four per second at 44100); amplitude 0.4·exp(−25t) falls to
// about 0.0008 before the next hit. The right channel is 0.8 of the left.
AudioBuffer hits(std::uint32_t seed, std::int64_t frames) {
    AudioBuffer audio(2, frames);
    audio.setFrameLength(frames);
    std::minstd_rand noise(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (std::int64_t i = 0; i < frames; ++i) {
        const double sinceHit = static_cast<double>(i % 11025) / 44100.0;
        const float value = static_cast<float>(0.4 * std::exp(-sinceHit * 25.0)) * uniform(noise);
        audio.channel(0)[i] = value;
        audio.channel(1)[i] = 0.8f * value;
    }
    return audio;
}

// genre and style refer into catalogue, so the header's member order must keep catalogue declared
// before them.
BenchContent::BenchContent()
    : root(benchRoot()),
      roots{root / "resources", root / "library", root / "documents", root / "temp",
            root / "config"},
      catalogue{roots, Value::parse(R"([{"Name": "Bench", "SubGenres": [
        {"Name": "Six", "Folder": "Six", "File": "SX", "BPM": 120, "TimeSignature": 0,
         "Initial": true, "Descriptors": ["DRUMS", "PERC", "TAMB", "TOMS", "HATS"],
         "Cymbals": [1], "Styles": [{"Number": 1, "BPM": 120, "TimeSignature": 0}]}]}])"),
                warnings},
      genre(*catalogue.genreByName("Six")),
      style(*genre.styles()[0]) {
    const ContentLayout& layout = catalogue.layout();
    for (std::size_t channel = 0; channel < kInstruments; ++channel) {
        // Seed 10·channel + stem gives each file its own noise; for example, channel 2, stem 3
        // gets seed 23.
        for (std::uint32_t stem : {1u, 3u}) {
            const fs::path path = *ContentLayout::stemPath(genre, channel, stem);
            fs::create_directories(path.parent_path());
            encodeM4a(hits(static_cast<std::uint32_t>(10 * channel + stem), kBlockFrames), path);
        }
    }
    encodeM4a(hits(99, kBlockFrames), layout.metronomeTwoBarPath(1));
    encodeM4a(hits(98, kBlockFrames), layout.cymbalPath(1, style));
    AudioBuffer silence(2, kBlockFrames);
    silence.setFrameLength(kBlockFrames);
    encodeM4a(silence, layout.silencePath(style));
}

BenchContent::~BenchContent() {
    // The error_code overload keeps a failed removal from throwing out of the destructor at exit.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

BenchContent& benchContent() {
    static BenchContent shared;
    return shared;
}

}  // namespace korvane::bench
