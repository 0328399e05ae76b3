/*
 * Bounded edits to a set's song list; each returns false and changes nothing when an index or the
 * song cap forbids it.
 */
#include "model/SetList.h"

#include <algorithm>

namespace korvane {

bool SetList::add(SetListSong song) {
    if (songs.size() >= kMaxSongs) return false;
    songs.push_back(std::move(song));
    return true;
}

bool SetList::remove(std::size_t index) {
    if (index >= songs.size()) return false;
    songs.erase(songs.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool SetList::move(std::size_t from, std::size_t to) {
    if (from >= songs.size() || to >= songs.size()) return false;
    const auto first = songs.begin();
    // Moving forward rotates the range [from, to] left by one: A B C D with move(0, 2) gives B C A
    // D. Moving back rotates [to, from] right by one: move(3, 1) gives A D B C. Equal indices
    // change nothing but still return true.
    if (from < to) {
        std::rotate(first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from) + 1,
                    first + static_cast<std::ptrdiff_t>(to) + 1);
    } else if (from > to) {
        std::rotate(first + static_cast<std::ptrdiff_t>(to),
                    first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from) + 1);
    }
    return true;
}

const char* SetList::endName(SetListSong::End end) {
    return end == SetListSong::End::kSegue ? "segue" : "stop";
}

}  // namespace korvane
