#pragma once

namespace korvane {

// Why a queued buffer left its player.
enum class BufferOutcome {
    Consumed,   // every frame was rendered
    Discarded,  // dropped by an interrupt, a stop or a reset
};

}  // namespace korvane
