#pragma once

#include <cstdint>

namespace korvane {

// A point on a node's render timeline, counted in frames at `sampleRate`.
struct AudioTime {
    std::int64_t sampleTime = 0;
    double sampleRate = 44100.0;

    double seconds() const { return static_cast<double>(sampleTime) / sampleRate; }
};

}  // namespace korvane
