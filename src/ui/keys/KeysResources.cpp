#include "ui/keys/KeysResources.h"

#include <QtGlobal>

// Outside any namespace, as Qt's resource initialiser requires.
static void initKeysArtwork() { Q_INIT_RESOURCE(keys_artwork); }

namespace korvane {

void initKeysResources() {
    static const bool done = [] {
        initKeysArtwork();
        return true;
    }();
    (void)done;
}

}  // namespace korvane
