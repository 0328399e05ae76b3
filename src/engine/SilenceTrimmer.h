#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace korvane {

// Finds the loud part of a capture: from the first to the last frame whose two channels' absolute
// values add up to at least the threshold. Frames are fed in order, in pieces of any size, so a
// long recording is scanned without holding it whole.
class SilenceTrimmer {
  public:
    static constexpr double kThreshold = 0.02;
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
    std::int64_t framesScanned() const { return m_scanned; }  // thread: any

    // Writes the loud frames of the WAV at `working` to a new WAV at `finished` and deletes
    // `working`. The new file replaces any file there only once it is complete: on a failure
    // the old one stays, nothing half-written is left and `error` says why. A capture without
    // a loud frame gives no finished file (and no error). Nothing happens when `working` is
    // missing or holds no frame. True when `finished` was written. thread: any
    static bool clipFile(const std::filesystem::path& working,
                         const std::filesystem::path& finished, std::string* error = nullptr);

  private:
    std::int64_t m_scanned = 0;
    std::optional<std::int64_t> m_first;
    std::int64_t m_last = 0;
};

}  // namespace korvane
