#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

class VXBackingTrackService;
class VXStyle;
class VXTrack;

// A saved document read back for rendering: its own track, the style it was made in and its
// speed, whatever the editor has open. The style is the one its "Style" number names, so a
// document of another style renders with its own stems; only when that number is unknown is
// the style taken from its "Genre". Main thread only.
struct SavedTrackForRendering {
    std::unique_ptr<VXTrack> track;
    const VXStyle* style = nullptr;
    double speedFactor = 1.0;

    // Nothing, with the reason in `why`, for a document that cannot be read or whose style is
    // not installed.
    static std::optional<SavedTrackForRendering> load(const std::filesystem::path& document,
                                                      VXBackingTrackService& service,
                                                      std::string* why);
};

}  // namespace korvane
