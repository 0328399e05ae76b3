#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/audio/AudioBuffer.h"

namespace korvane::testing {

// A fresh folder under the system temp dir, removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::random_device seed;
        m_path = std::filesystem::temp_directory_path() /
                 ("korvane-audio-test-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

  private:
    std::filesystem::path m_path;
};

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

// A tone that differs per channel, so swapped or repeated channels show.
inline AudioBuffer tone(int channelCount, std::int64_t frames, double sampleRate = 44100.0) {
    AudioBuffer audio(channelCount, frames, sampleRate);
    audio.setFrameLength(frames);
    for (int c = 0; c < channelCount; ++c) {
        const double hz = 220.0 * (c + 1);
        for (std::int64_t i = 0; i < frames; ++i) {
            audio.channel(c)[i] = static_cast<float>(
                0.4 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / sampleRate));
        }
    }
    return audio;
}

}  // namespace korvane::testing
