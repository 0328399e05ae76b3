#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/RenderSession.h"

namespace korvane {
class ContentLayout;
}

namespace korvane::cli {

// Renders of one track that line up frame for frame: stems for a DAW, or the click alone for
// in-ear monitors beside the full mix. Each part is the same rendering with only some players
// heard; the silence trimmed from the ends is the mix's, so every file is as long as the mix
// and the parts add up to it. Every pass draws the same crash cymbals.
class AlignedRender {
  public:
    struct Part {
        std::vector<int> players;  // the players heard (see RenderSession::Job)
        std::filesystem::path file;
        // Settings of this part alone (the click heard, the cymbals left out).
        std::optional<bool> metronomeMute;
        std::optional<bool> cymbalMute;
    };

    enum class Result {
        kDone,
        kFailed,     // a rendering or a file failed; `why` says which and why
        kCancelled,  // `cancel` was set
        // Without `replace`, a file appeared at a destination while rendering: it is kept, and
        // `why` names it.
        kOutputExists,
    };

    // Renders `job` once with every player heard and once per part, in the temporary folder,
    // then writes each part (and the mix, when `mixFile` is not empty) cut to the mix's loud
    // frames. Every file is written beside its destination under a part name and only when all
    // are complete are they renamed into place, so a failure or a set `cancel` leaves none of
    // them (and any earlier files at those names as they were). An existing destination is
    // replaced only with `replace`. `progress` is told the share of all the work done.
    static Result render(const ContentLayout& layout, const RenderSession::Job& job,
                         const std::vector<Part>& parts, const std::filesystem::path& mixFile,
                         const std::function<void(float)>& progress, std::string* why,
                         const std::atomic<bool>* cancel = nullptr,
                         DecodedFileCache* files = nullptr, bool replace = false);
};

}  // namespace korvane::cli
