#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/RenderSession.h"

namespace korvane {
class ContentLayout;
}

namespace korvane::cli {

// A whole set rendered as it plays live: each song is rendered alone, then the renderings are
// laid end to end. A song that segues hands over on the beat: the next one's first beat (its
// count-in's, or its first bar's) lands where the last bar ends, to the frame, while the ending
// rings out under it. After a song that stops come two seconds of silence. Between the joins each
// song is its own rendering, sample for sample.
class SetRender {
  public:
    struct Song {
        RenderSession::Job job;  // the song alone; its output and trimming are the set's
        // Beats from the first one heard (the count-in's) to the end of the last bar.
        std::int64_t beats = 0;
        bool segueToNext = false;
    };
    // Where a song lies in the set's rendering: from its first sound to its last.
    struct Placed {
        std::int64_t start = 0;
        std::int64_t frames = 0;
    };
    enum class Result { kDone, kFailed, kCancelled };

    // Renders the songs and writes the set to `wav` (created, never replaced: a part file).
    // `placed` gets each song's place; `why` says what failed.
    static Result render(const ContentLayout& layout, const std::vector<Song>& songs,
                         const std::filesystem::path& wav, std::vector<Placed>& placed,
                         const std::function<void(float)>& progress, std::string* why,
                         const std::atomic<bool>* cancel = nullptr);

    // Copies `range` of the WAV `from` into a new WAV at `to`. thread: any
    static bool copyRange(const std::filesystem::path& from, const std::filesystem::path& to,
                          const Placed& range, std::string* why);
};

}  // namespace korvane::cli
