/*
 * Blocks join at the back and leave from the front as they end; the front and the back can be read
 * without removing anything.
 */
#include "engine/KVScheduleStack.h"

namespace korvane {

void KVScheduleStack::addAudioBlock(std::shared_ptr<KVScheduledAudioBlock> block) {
    // Null blocks are dropped, so a null from the accessors only ever means an empty queue.
    if (block) m_blocks.push_back(std::move(block));
}

std::shared_ptr<KVScheduledAudioBlock> KVScheduleStack::currentAudioBlock() const {
    return m_blocks.empty() ? nullptr : m_blocks.front();
}

void KVScheduleStack::currentAudioBlockEnded() {
    if (!m_blocks.empty()) m_blocks.pop_front();
}

std::shared_ptr<KVScheduledAudioBlock> KVScheduleStack::lastScheduledItem() const {
    return m_blocks.empty() ? nullptr : m_blocks.back();
}

void KVScheduleStack::clear() { m_blocks.clear(); }

}  // namespace korvane
