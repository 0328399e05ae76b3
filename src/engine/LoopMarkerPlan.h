#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvane {

// Where playback of a row of blocks starts, turns and ends under the loop markers: arithmetic on
// beats only, no engine state. A marker bar n sits at beat n x beats per bar; a start below 1
// plays from the first block, an end below 1 plays to the last block and stops there. A start
// within two bars of a block's first beat enters that block part way; an end inside a block
// trims it. thread: any
class LoopMarkerPlan {
  public:
    // What plays of one block. Frames are content frames from the track's start.
    struct Block {
        std::size_t index = 0;
        std::int64_t frameStart = 0;
        std::int64_t startBeat = 0;        // beats of the block passed over at its start
        std::int64_t trimmedEndBeats = 0;  // beats of the block left off at its end
    };
    // What follows a block: the next one, the last one of the loop, the loop's first again
    // (`Wrap` when playback goes back round), or nothing: `End` stops playback, `Nothing` only
    // means there is no block to choose.
    enum class Move { Next, Last, First, Wrap, End, Nothing };

    LoopMarkerPlan(std::vector<std::int64_t> beatCounts, std::int64_t beatsPerBar,
                   std::int64_t framesPerBeat, std::int64_t loopStartBar, std::int64_t loopEndBar);

    // The block at `index` as it plays in order; nothing past the end.
    std::optional<Block> block(std::size_t index) const;
    // Where playback starts and the last block it plays before going back or ending.
    std::optional<Block> first() const;
    std::optional<Block> last() const;
    // What follows the newest queued block (none: nothing is queued yet).
    Move after(std::optional<std::size_t> newest) const;

  private:
    std::int64_t startBeatOf(std::size_t index) const;

    std::vector<std::int64_t> m_beats;
    std::int64_t m_bar;
    std::int64_t m_framesPerBeat;
    std::int64_t m_startBar;
    std::int64_t m_endBar;
};

}  // namespace korvane
