#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/VXTrackComment.h"

namespace korvane {

class VXTrack;
class VXTrackItem;

// What the timeline can change in a track, taken at one moment: the very blocks in their
// order with their numbers, the bar comments, and the loop markers that an edit may move.
// Restoring puts the same block objects back, so the engine and the views keep recognising
// them. thread: main
class TrackSnapshot {
  public:
    struct Block {
        std::shared_ptr<VXTrackItem> item;
        std::int32_t key = 0;
        std::int32_t keyVariation = 0;
        std::int32_t blockType = 0;
        std::uint32_t beatCount = 0;
    };

    // Loop marker bar indices, as the ruler holds them.
    struct LoopBars {
        std::optional<int> start;
        std::optional<int> end;
    };

    TrackSnapshot() = default;
    static TrackSnapshot of(const VXTrack& track, LoopBars loop = {});

    // Puts the blocks and comments back without the per-change notifications of the track;
    // the caller tells the others once.
    void restoreInto(VXTrack& track) const;

    // Compares the blocks and comments only: moving a loop marker is not an edit of its own,
    // the markers ride along with the edit that moved them.
    bool operator==(const TrackSnapshot& other) const;
    const std::vector<Block>& blocks() const { return m_blocks; }
    const LoopBars& loopBars() const { return m_loop; }
    void setLoopBars(LoopBars loop) { m_loop = loop; }

  private:
    std::vector<Block> m_blocks;
    std::vector<VXTrackComment> m_comments;
    LoopBars m_loop;
};

}  // namespace korvane
