#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/midi/SyncMeter.h"

namespace korvane {

// One stretch of the track on the players' timeline: `frameCount` content frames from player
// time `playerStart` play the track from content frame `frameStart` on.
struct SongSegment {
    std::int64_t playerStart = 0;
    std::int64_t frameCount = 0;
    std::int64_t frameStart = 0;
};

// What the audio thread needs to know of the playing song, taken on the main thread a few
// times per render step: the blocks queued (the current one and the one after), the tempo and
// where the clock starts. Plain data so it can cross threads by copy.
struct SongSnapshot {
    static constexpr int kMaxSegments = 8;
    enum class Status : std::uint8_t { Stopped, Playing, Paused };

    // A new number for each playback session (every stop, jump or restart makes one); 0: none.
    std::uint64_t session = 0;
    Status status = Status::Stopped;
    // Player time where this session's first block starts, and the count-in frames before
    // it (0 without a count-in); meaningless unless `hasStart`.
    bool hasStart = false;
    std::int64_t musicStartPlayerFrame = 0;
    std::int64_t countInFrames = 0;
    double framesPerBeat = 0.0;  // content frames
    double speed = 1.0;
    double styleBpm = 0.0;  // style beats per minute at speed 1
    SyncMeter meter;
    int segmentCount = 0;
    std::array<SongSegment, kMaxSegments> segments{};
    // Where the song ends, when nothing is to follow (an ending's ring-out beyond it is sound
    // only, not more beats); meaningless unless `ends`.
    bool ends = false;
    std::int64_t endFrame = 0;

    bool playing() const { return status == Status::Playing; }
    // The track position in style beats at player time `playerFrame`: within a segment, before
    // the first (a count-in, negative from the first block's start), or after the last
    // (counting on). 0 without a tempo. thread: any
    double beatAt(double playerFrame) const;
    // True when the segment holding `playerFrame` differs from the one holding `earlier` and
    // the position did not run on smoothly between them (a loop wrap). thread: any
    bool wrapsBetween(double earlier, double later) const;
    // The player time where the song ends, when it is known to end. thread: any
    std::optional<std::int64_t> endPlayerFrame() const;
};

}  // namespace korvane
