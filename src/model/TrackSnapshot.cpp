/*
 * Captures the blocks of a track with their numbers, and its comments, and later puts them back
 * into the same block objects. `of` records each block's shared pointer together with its key,
 * variation, type and beat count at that moment; restoreInto writes back only the numbers that
 * differ, each block detached from its delegate, then gives the track its block list and comments
 * in one call each. Equality looks at block identity, numbers and comments, never at the loop
 * bars.
 */
#include "model/TrackSnapshot.h"

#include "model/VXTrack.h"
#include "model/VXTrackItem.h"

namespace korvane {

// The loop bars are stored as passed in; nothing about the loop is read from the track.
TrackSnapshot TrackSnapshot::of(const VXTrack& track, LoopBars loop) {
    TrackSnapshot snapshot;
    snapshot.m_loop = loop;
    snapshot.m_blocks.reserve(track.trackItems().size());
    for (const auto& item : track.trackItems()) {
        snapshot.m_blocks.push_back(
            {item, item->key(), item->keyVariation(), item->blockType(), item->beatCount()});
    }
    snapshot.m_comments = track.comments();
    return snapshot;
}

void TrackSnapshot::restoreInto(VXTrack& track) const {
    std::vector<std::shared_ptr<VXTrackItem>> items;
    items.reserve(m_blocks.size());
    for (const Block& block : m_blocks) {
        VXTrackItem& item = *block.item;
        // Detached while its numbers are put back, so the track hears of it once, not per number.
        item.setDelegate(nullptr);
        // A setter runs only for a number that differs, so unchanged blocks are not touched.
        if (item.key() != block.key) item.setKey(block.key);
        if (item.keyVariation() != block.keyVariation) item.setKeyVariation(block.keyVariation);
        if (item.blockType() != block.blockType) item.setBlockType(block.blockType);
        if (item.beatCount() != block.beatCount) item.setBeatCount(block.beatCount);
        items.push_back(block.item);
    }
    // The rebuilt list holds the same shared pointers in the snapshot's order, so blocks added
    // since then are dropped from the track.
    track.setTrackItems(std::move(items));
    track.setComments(m_comments);
}

// Blocks are compared by pointer as well as numbers, so a different block object with equal
// numbers makes the snapshots unequal.
bool TrackSnapshot::operator==(const TrackSnapshot& other) const {
    if (m_blocks.size() != other.m_blocks.size() || m_comments.size() != other.m_comments.size())
        return false;
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        const Block& a = m_blocks[i];
        const Block& b = other.m_blocks[i];
        if (a.item != b.item || a.key != b.key || a.keyVariation != b.keyVariation ||
            a.blockType != b.blockType || a.beatCount != b.beatCount)
            return false;
    }
    // Comments are compared by bar index and text only, in order.
    for (std::size_t i = 0; i < m_comments.size(); ++i) {
        if (m_comments[i].barIndex() != other.m_comments[i].barIndex() ||
            m_comments[i].comment() != other.m_comments[i].comment())
            return false;
    }
    return true;
}

}  // namespace korvane
