#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/VXTrackComment.h"

namespace korvane {

class VXTrack;
class VXTrackItem;

// What the timeline can change in a track, taken at one moment: the very blocks in their
// order with their numbers, and the bar comments. Restoring puts the same block objects back,
// so the engine and the views keep recognising them. thread: main
class TrackSnapshot {
  public:
    struct Block {
        std::shared_ptr<VXTrackItem> item;
        std::int32_t key = 0;
        std::int32_t keyVariation = 0;
        std::int32_t blockType = 0;
        std::uint32_t beatCount = 0;
    };

    TrackSnapshot() = default;
    static TrackSnapshot of(const VXTrack& track);

    // Puts the blocks and comments back without the per-change notifications of the track;
    // the caller tells the others once.
    void restoreInto(VXTrack& track) const;

    bool operator==(const TrackSnapshot& other) const;
    const std::vector<Block>& blocks() const { return m_blocks; }

  private:
    std::vector<Block> m_blocks;
    std::vector<VXTrackComment> m_comments;
};

}  // namespace korvane
