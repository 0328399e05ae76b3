#include "ui/base/BaseResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initArtwork() { Q_INIT_RESOURCE(base_artwork); }

namespace korvane {

void initBaseResources() {
    static const bool done = [] {
        initArtwork();
        return true;
    }();
    (void)done;
}

}  // namespace korvane
