#pragma once

#include <vector>

#include "engine/EngineAssets.h"

namespace korvane {

class ContentLayout;
class VXStyle;
class VXTrack;

// Finds, before anything plays, the files a track needs in a style that cannot be read: every
// stem its blocks name on every channel, the metronome files, the style's silence and count-in
// and the genre's crash cymbals. A stem that holds less than one standard block (a cut-off
// file) counts as unreadable too. Each file is opened once; none is decoded whole.
// thread: any
std::vector<EngineAssets::ContentFault> trackContentFaults(const ContentLayout& layout,
                                                           const VXStyle& style,
                                                           const VXTrack& track);

}  // namespace korvane
