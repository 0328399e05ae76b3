#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace korvane {

// Finds the part of a capture worth keeping: from the first frame whose two channels' absolute
// values add up to at least the start threshold to the last frame where either channel still
// reaches the end threshold (-60 dBFS), so a ringing cymbal decays in full. Frames are fed in
// order, in pieces of any size, so a long recording is scanned without holding it whole.
class SilenceTrimmer {
  public:
    static constexpr double kThreshold = 0.02;
    static constexpr double kEndThreshold = 0.001;  // -60 dBFS
    // The kept part ends with a fade this long (10 ms), so it never ends on a cut.
    static constexpr std::int64_t kEndFadeFrames = 441;
    // Frames read from a file per piece.
    static constexpr std::int64_t kPieceFrames = 65536;

    struct Range {
        std::int64_t start = 0;
        std::int64_t frames = 0;
        bool operator==(const Range&) const = default;
    };

    // Feeds the next `frames` frames; a null `right` counts as silence. thread: any
    void scan(const float* left, const float* right, std::int64_t frames);
    // The loud frames so far; nothing while every frame is below the threshold. thread: any
    std::optional<Range> loudRange() const;
    // The last frame at or above the end threshold, loud start or not. thread: any
    std::optional<std::int64_t> lastAudible() const { return m_lastAudible; }
    std::int64_t framesScanned() const { return m_scanned; }  // thread: any

    // Gain of frame `index` of a kept part `frames` long: 1 up to the end fade, then falling
    // linearly towards 0 over its last kEndFadeFrames frames. thread: any
    static float endFadeGain(std::int64_t index, std::int64_t frames);

    // Writes the loud frames of the WAV at `working`, their end faded, to a new WAV at `finished`
    // and deletes `working`. The new file replaces any file there only once it is complete: on a
    // failure the old one stays, nothing half-written is left and `error` says why. A capture
    // without a loud frame gives no finished file (and no error). Nothing happens when `working`
    // is missing or holds no frame. True when `finished` was written. thread: any
    static bool clipFile(const std::filesystem::path& working,
                         const std::filesystem::path& finished, std::string* error = nullptr);

  private:
    std::int64_t m_scanned = 0;
    std::optional<std::int64_t> m_first;
    std::optional<std::int64_t> m_lastAudible;
};

}  // namespace korvane
