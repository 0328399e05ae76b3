#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One song of a set: the track document it plays and how the set plays it.
struct SetListSong {
    // What happens when the song's last bar ends.
    enum class End {
        kStop,   // the next song is loaded and waits at its start
        kSegue,  // the next song follows on the beat
    };

    // The document as the set names it: relative to the set's folder, or to the documents
    // folder, or a demo's file name.
    std::string path;
    // Whole beats per minute; nothing plays the document's own tempo.
    std::optional<std::int64_t> bpm;
    int countInBars = 0;
    End end = End::kStop;
    // The MIDI program as musicians number it, 1 to 128; nothing sends none.
    std::optional<int> program;

    bool operator==(const SetListSong&) const = default;
};

// The night's songs in order, with a name. Plain data with the few edits the set list screen
// makes. thread: main (or any one thread that owns it)
class SetList {
  public:
    static constexpr std::size_t kMaxSongs = 500;
    static constexpr int kMaxCountInBars = 2;
    static constexpr int kLowestProgram = 1;
    static constexpr int kHighestProgram = 128;

    std::string name;
    std::vector<SetListSong> songs;

    // False (nothing added) once the set holds kMaxSongs songs.
    bool add(SetListSong song);
    // False for an index beyond the songs.
    bool remove(std::size_t index);
    // Moves the song at `from` so that it ends up at `to`; false when either is beyond the songs.
    bool move(std::size_t from, std::size_t to);

    static const char* endName(SetListSong::End end);

    bool operator==(const SetList&) const = default;
};

}  // namespace korvane
