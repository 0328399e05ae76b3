#include "ui/files/FilesResources.h"

#include <QtGlobal>

#include "ui/timeline/TimelineResources.h"

// Outside any namespace, as Qt's resource initialiser requires.
static void initFilesArtwork() { Q_INIT_RESOURCE(files_artwork); }

namespace korvane {

void initFilesResources() {
    static const bool done = [] {
        initFilesArtwork();
        initTimelineResources();
        return true;
    }();
    (void)done;
}

}  // namespace korvane
