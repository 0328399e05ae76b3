#pragma once

#include <cstdint>

namespace korvane {
struct LoadedSetSong;
}

namespace korvane::cli {

// How long a song of a set plays and where its beats fall, at the tempo the set gives it.
struct SetTiming {
    // The silence between a song that stops and the next one, in a rendering of the set.
    static constexpr double kStopGapSeconds = 2.0;

    std::int64_t countInBeats = 0;
    std::int64_t trackBeats = 0;
    double secondsPerBeat = 0.0;

    // Count-in and track, to the end of the last bar.
    double seconds() const {
        return static_cast<double>(countInBeats + trackBeats) * secondsPerBeat;
    }

    // Nothing but zeros for a song that cannot be read.
    static SetTiming of(const LoadedSetSong& song);
};

}  // namespace korvane::cli
