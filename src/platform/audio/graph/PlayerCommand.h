#pragma once

#include <cstdint>

namespace korvane {

class AudioBuffer;

// A transport, queue or gain change on its way from a control thread to the audio thread.
struct PlayerCommand {
    enum class Kind : std::uint8_t { Schedule, Play, Pause, Stop, Level, ChannelGain, QueuedLevel };

    Kind kind = Kind::Stop;
    int player = 0;
    int slot = -1;                        // Schedule: the player's slot holding the buffer
    const AudioBuffer* buffer = nullptr;  // Schedule: kept alive by that slot
    bool interrupt = false;               // Schedule: discard everything queued first
    bool hasTime = false;                 // Schedule: player time; Play: node time
    // Schedule: start exactly at `time` even when that has passed (entered at an offset).
    bool onGrid = false;
    bool hasGain = false;  // Schedule: the level takes effect at the buffer's first frame
    float gain = 1.0f;     // Schedule with hasGain, Level, ChannelGain, QueuedLevel
    std::int64_t time = 0;
    std::uint64_t tag = 0;  // Schedule: names the buffer; QueuedLevel: the buffer to change
};

}  // namespace korvane
