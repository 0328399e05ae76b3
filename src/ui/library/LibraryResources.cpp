#include "ui/library/LibraryResources.h"

#include <QtGlobal>

// Outside any namespace, as Qt's resource initialiser requires.
static void initLibraryArtwork() { Q_INIT_RESOURCE(library_artwork); }

namespace korvane {

void initLibraryResources() {
    static const bool done = [] {
        initLibraryArtwork();
        return true;
    }();
    (void)done;
}

}  // namespace korvane
