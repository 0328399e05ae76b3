#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/graph/BufferOutcome.h"

namespace korvane {

// One buffer of a group queued on several players at once (see AudioGraph::scheduleTogether).
// It is placed on the grid: it starts at `playerSampleTime` on its player's timeline, and when
// that time has already passed it is entered at the matching offset rather than started late.
struct ScheduledBuffer {
    int player = 0;
    std::shared_ptr<const AudioBuffer> buffer;
    std::int64_t playerSampleTime = 0;
    // Discard everything queued on the player first.
    bool interrupt = false;
    // The player's level from the buffer's first frame on (ramped); unchanged when absent.
    std::optional<float> level;
    // Names the buffer for a later `PlayerNode::setQueuedLevel`; 0: none.
    std::uint64_t tag = 0;
    // Called on the main queue once the buffer is played out or discarded.
    std::function<void(BufferOutcome)> completion;
};

}  // namespace korvane
