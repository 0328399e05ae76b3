#include "ui/info/InfoResources.h"

#include <QtGlobal>

#include "ui/base/BaseResources.h"

// Q_INIT_RESOURCE must be used outside any namespace.
static void initArtwork() { Q_INIT_RESOURCE(info_artwork); }

namespace korvane {

void initInfoResources() {
    static const bool done = [] {
        initBaseResources();
        initArtwork();
        return true;
    }();
    (void)done;
}

}  // namespace korvane
