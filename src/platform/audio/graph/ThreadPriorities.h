#pragma once

namespace korvane {

// SCHED_FIFO priorities of the playback threads: the audio callback above the engine's
// render-time loop, which reads files and must never hold the device up.
struct ThreadPriorities {
    static constexpr int kAudio = 40;
    static constexpr int kRenderTime = 20;
    // The engine's reader while it reads a block the players will need (warming the cache runs
    // at normal priority): on a loaded machine a next block must not wait behind other work.
    static constexpr int kBlockRead = 10;
};

}  // namespace korvane
