#pragma once

#include "platform/audio/graph/BufferOutcome.h"

namespace korvane {

// A buffer the audio thread has finished with, on its way to the completion pump.
struct BufferCompletion {
    int player = 0;
    int slot = -1;
    BufferOutcome outcome = BufferOutcome::Consumed;
};

}  // namespace korvane
