#include "ui/timeline/TimelineResources.h"

#include <QtGlobal>

// Outside any namespace, as Qt's resource initialiser requires.
static void initTimelineArtwork() { Q_INIT_RESOURCE(timeline_artwork); }

namespace korvane {

void initTimelineResources() {
    static const bool done = [] {
        initTimelineArtwork();
        return true;
    }();
    (void)done;
}

}  // namespace korvane
