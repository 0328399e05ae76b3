#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioBuffer.h"

namespace korvane {

class VXTrackItem;

// One block on its way to the players: which part of a track item plays, the buffers read for
// it (one per channel, in channel order) and the session it was scheduled for. Frame numbers
// are content frames; 64-bit so that absurd documents cannot wrap them.
struct KVScheduledAudioBlock {
    bool hasScheduledNext = false;
    std::int64_t frameStart = 0;
    std::int64_t frameCount = 0;
    std::vector<std::shared_ptr<const AudioBuffer>> buffers;
    std::shared_ptr<VXTrackItem> trackItem;
    std::int64_t startBeat = 0;
    std::int64_t trimedEndBeats = 0;
    std::string sessionId;
    // Player time of the block's frame 0: its place on the grid (negative for a block resumed
    // part way through right after a stop).
    std::int64_t playerStart = 0;
    // Order of queueing within the engine; 0 before the block is queued. Its buffers carry it
    // as their tag.
    std::uint64_t serial = 0;
    // The level each channel's player takes at the block's first frame, as queued (nothing:
    // left alone).
    std::vector<std::optional<float>> levels;
    // As planned: the block's mix level on the first channel (nothing: no mix), and whether the
    // block after it starts with a cymbal. What a block outside the plan goes by.
    std::optional<double> firstChannelLevel;
    bool cymbalAfter = false;
};

}  // namespace korvane
