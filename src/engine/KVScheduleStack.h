#pragma once

#include <deque>
#include <memory>

#include "engine/KVScheduledAudioBlock.h"

namespace korvane {

// The blocks queued on the players and not yet played out, oldest first (first in, first out).
// Not synchronised: the engine guards it with its own mutex.
class KVScheduleStack {
  public:
    void addAudioBlock(std::shared_ptr<KVScheduledAudioBlock> block);
    // The block playing now, or null.
    std::shared_ptr<KVScheduledAudioBlock> currentAudioBlock() const;
    // Drops the oldest block, if any.
    void currentAudioBlockEnded();
    // The newest block, or null.
    std::shared_ptr<KVScheduledAudioBlock> lastScheduledItem() const;
    void clear();
    bool empty() const { return m_blocks.empty(); }
    std::size_t size() const { return m_blocks.size(); }
    const std::deque<std::shared_ptr<KVScheduledAudioBlock>>& blocks() const { return m_blocks; }

  private:
    std::deque<std::shared_ptr<KVScheduledAudioBlock>> m_blocks;
};

}  // namespace korvane
