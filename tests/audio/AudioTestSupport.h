#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <string>

#include "platform/audio/AudioBuffer.h"
#include "support/ScratchFolder.h"

namespace korvane::testing {

using korvane::ScratchFolder;

// Stdout of a shell command, or nothing when it fails.
inline std::optional<std::string> commandOutput(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return std::nullopt;
    std::string out;
    std::array<char, 512> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), pipe.get())) out += chunk.data();
    if (pclose(pipe.release()) != 0) return std::nullopt;
    return out;
}

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Two partials that differ per channel, so swapped or repeated channels show and a shift of
// one frame is measurable.
inline AudioBuffer tone(int channelCount, std::int64_t frames, double sampleRate = 44100.0) {
    AudioBuffer audio(channelCount, frames, sampleRate);
    audio.setFrameLength(frames);
    for (int c = 0; c < channelCount; ++c) {
        const double low = 2.0 * std::numbers::pi * 220.0 * (c + 1) / sampleRate;
        const double high = 2.0 * std::numbers::pi * 2750.0 * (c + 1) / sampleRate;
        for (std::int64_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i);
            audio.channel(c)[i] =
                static_cast<float>(0.3 * std::sin(low * t) + 0.1 * std::sin(high * t));
        }
    }
    return audio;
}

}  // namespace korvane::testing
