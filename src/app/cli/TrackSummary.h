#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ValueReader.h"

namespace korvane {
class VXStyle;
class VXTrack;
}  // namespace korvane

namespace korvane::cli {

// A track as a musician reads it: its length in bars and time at a tempo, its sections (cut
// from the bar comments as the track builder cuts them), every block with its bar and start
// time, and the arrangement in words. Bars count from 1, as the timeline labels them.
struct TrackSummary {
    struct Section {
        std::string name;
        std::uint64_t firstBar = 1;
        std::uint64_t lastBar = 1;
        std::uint64_t startBeat = 0;
        double startSeconds = 0.0;
    };
    struct Block {
        std::string word;
        std::uint64_t bar = 1;
        std::uint64_t startBeat = 0;
        std::uint32_t beats = 0;
        double startSeconds = 0.0;
    };

    std::uint32_t beatsPerBar = 4;
    std::uint64_t beats = 0;
    double secondsPerBeat = 0.5;
    double durationSeconds = 0.0;
    std::string words;
    std::vector<Section> sections;
    std::vector<Block> blocks;

    // The track played in `style` at `speed` (the style's own tempo times it).
    static TrackSummary of(const VXTrack& track, const VXStyle& style, double speed);

    // "4/4" and the code, the form every JSON output uses for a time signature.
    static Value timeSignatureJson(std::int64_t code);
    // "bars 2 to 6" for loop markers (start bar from 0, end bar exclusive), "none" when
    // playback runs once to the end, with where it starts when that is not the first bar.
    static std::string loopText(std::int64_t startBar, std::int64_t endBar);
    // Notes on loop markers that lie beyond a track of `beats` (as `loopText` takes them); none
    // for markers within it.
    static std::vector<std::string> loopNotes(std::int64_t startBar, std::int64_t endBar,
                                              std::uint64_t beats, std::uint32_t beatsPerBar);
};

}  // namespace korvane::cli
