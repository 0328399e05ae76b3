#pragma once

namespace korvane {

// The sample rate and channel count of a node's output (always 32-bit float, non-interleaved).
struct AudioFormat {
    double sampleRate = 44100.0;
    int channelCount = 2;

    bool operator==(const AudioFormat&) const = default;
};

}  // namespace korvane
