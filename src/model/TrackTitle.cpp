/*
 * Builds a track's display title from its name, else its genre's parent, else its genre, and marks
 * unsaved changes with a trailing '*'.
 */
#include "model/TrackTitle.h"

#include "model/VXGenre.h"
#include "model/VXTrack.h"

namespace korvane {

std::string trackTitle(const VXTrack* track, const VXGenre* genre) {
    std::string title;
    // An empty name counts as no name.
    if (track != nullptr && track->trackName() && !track->trackName()->empty()) {
        title = *track->trackName();
    } else if (genre != nullptr && genre->parentGenre() != nullptr) {
        title = genre->parentGenre()->name();
    } else if (genre != nullptr) {
        title = genre->name();
    }
    // The star is added even when no name or genre gave any text.
    if (track != nullptr && track->trackState() == VXTrack::kTrackStateModified) title += '*';
    return title;
}

}  // namespace korvane
