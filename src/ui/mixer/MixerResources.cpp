#include "ui/mixer/MixerResources.h"

#include <QtGlobal>

// Outside any namespace, as Qt's resource initialiser requires.
static void initMixerArtwork() { Q_INIT_RESOURCE(mixer_artwork); }

namespace korvane {

void initMixerResources() {
    static const bool done = [] {
        initMixerArtwork();
        return true;
    }();
    (void)done;
}

}  // namespace korvane
