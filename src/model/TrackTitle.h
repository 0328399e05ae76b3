#pragma once

#include <string>

namespace korvane {

class VXGenre;
class VXTrack;

// What the screens show as a track's title: its name; without one, the genre family it is
// played in (the parent of the sub-genre), or the genre itself at the top level; a trailing '*'
// while it holds unsaved changes. Either argument may be null. thread: main
std::string trackTitle(const VXTrack* track, const VXGenre* genre);

}  // namespace korvane
