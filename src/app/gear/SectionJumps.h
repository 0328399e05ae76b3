#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

class VXTrack;
class VXTrackItem;

// Where a foot switch jumps to: sections start at the top, at the loop start and at every bar
// with a comment (the names the track builder cuts sections by). thread: main
class SectionJumps {
  public:
    // Bars (from 0) where sections start, in order, without repeats.
    static std::vector<std::int64_t> sectionBars(const VXTrack& track, std::int64_t loopStartBar,
                                                 std::int64_t beatsPerBar);
    // The first section after the one holding `beat`; nothing at the last.
    static std::optional<std::int64_t> nextBar(const std::vector<std::int64_t>& bars, double beat,
                                               std::int64_t beatsPerBar);
    // The start of the section holding `beat` when more than a beat of it has played, else the
    // section before it (as a player's previous-track button does).
    static std::optional<std::int64_t> previousBar(const std::vector<std::int64_t>& bars,
                                                   double beat, std::int64_t beatsPerBar);
    struct Block {
        std::shared_ptr<VXTrackItem> item;  // null for an empty track
        std::int64_t startBeat = 0;
    };
    // The block holding beat `beat` of the track (the last one past its end); with `after`,
    // the first block starting after `after` when that one starts no later.
    static Block blockAtBeat(const VXTrack& track, std::int64_t beat,
                             std::optional<double> after = std::nullopt);
};

}  // namespace korvane
