#pragma once

#include <cstdint>
#include <filesystem>
#include <sstream>

#include "model/GenreCatalogue.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "platform/StorageRoots.h"
#include "platform/audio/AudioBuffer.h"

namespace korvane::bench {

constexpr std::int64_t kBlockFrames = 176400;  // 8 beats at 120 BPM
constexpr std::size_t kInstruments = 5;

// Decaying noise hits four to a second, a different pattern per seed.
AudioBuffer hits(std::uint32_t seed, std::int64_t frames);

// A resources folder with one genre of five instrument channels (grooves A and B), a metronome
// and a crash cymbal at 120 BPM in 4/4, every file AAC as shipped. Made once per program and
// removed when it ends.
struct BenchContent {
    BenchContent();
    ~BenchContent();
    BenchContent(const BenchContent&) = delete;
    BenchContent& operator=(const BenchContent&) = delete;

    std::filesystem::path root;
    StorageRoots roots;
    std::ostringstream warnings;
    GenreCatalogue catalogue;
    const VXGenre& genre;
    const VXStyle& style;
};

BenchContent& benchContent();

}  // namespace korvane::bench
