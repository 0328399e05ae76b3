#pragma once

namespace korvane {

// SCHED_FIFO priorities of the playback threads: the audio callback above the engine's
// render-time loop, which reads files and must never hold the device up.
struct ThreadPriorities {
    static constexpr int kAudio = 40;
    static constexpr int kRenderTime = 20;
};

}  // namespace korvane
