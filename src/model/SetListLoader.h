#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/SessionLoader.h"
#include "model/SetList.h"
#include "model/SetListPaths.h"

namespace korvane {

class GenreCatalogue;

// One song of a set as it will play, or why it cannot.
struct LoadedSetSong {
    std::size_t index = 0;  // from 0, in the set
    SetListSong song;
    std::filesystem::path file;  // empty when the path was refused
    // The track's name; the document's file name without one, or when it cannot be read.
    std::string title;
    // The session with the song's tempo and count-in applied; nothing when it cannot be read.
    std::optional<LoadedSession> loaded;
    std::string problem;  // why it cannot be read, for a person
    // The song's tempo in whole BPM as it plays (0 when it cannot be read).
    std::int64_t bpm = 0;
    // What the set's settings were held to, one line each (a tempo beyond its style's range).
    std::vector<std::string> notes;

    bool isReadable() const { return loaded.has_value(); }
};

// Turns a set's songs into sessions through the one loader every document goes through, then
// applies what the set says of each: its tempo (held to the tempo control's range in the song's
// style, noted when it had to be) and its count-in. A song that cannot be read is named with the
// reason and the others still load; the set itself is never changed. thread: main
class SetListLoader {
  public:
    // The catalogue must outlive the sessions made from it.
    SetListLoader(const GenreCatalogue& catalogue, SetListPaths paths)
        : m_catalogue(catalogue), m_paths(std::move(paths)) {}

    LoadedSetSong load(const SetList& set, std::size_t index) const;
    std::vector<LoadedSetSong> loadAll(const SetList& set) const;

    const SetListPaths& paths() const { return m_paths; }

    // The speed factor for `bpm` in a style of `styleBpm`, held to the tempo control's range
    // (half to one and a half times, in whole BPM); `heldTo` is the BPM that plays. thread: any
    static double speedFor(std::int64_t bpm, std::uint64_t styleBpm, std::int64_t* heldTo);

  private:
    const GenreCatalogue& m_catalogue;
    SetListPaths m_paths;
};

}  // namespace korvane
