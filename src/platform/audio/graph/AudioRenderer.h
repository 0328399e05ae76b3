#pragma once

#include "platform/audio/graph/AudioFormat.h"

namespace korvane {

// What an output back end pulls audio from: the graph, or a rate converter in front of it.
class AudioRenderer {
  public:
    virtual ~AudioRenderer() = default;

    // Fills `frames` frames (any count, zero included) of each output channel. Never blocks,
    // allocates or does I/O. thread: audio
    virtual void render(float* const* outputs, int frames) noexcept = 0;
    // Hands finished buffers and captured audio to their receivers. Back ends that are pulled
    // by their caller run it after each chunk, so the run stays deterministic. thread: any
    // except audio
    virtual void deliverPending() = 0;
    // thread: any
    virtual AudioFormat outputFormat() const = 0;
};

}  // namespace korvane
