#pragma once

#include <vector>

#include "engine/EngineAssets.h"

namespace korvane {

class ContentLayout;
class DecodedFileCache;
class VXStyle;
class VXTrack;

// Finds, before anything plays, the files a track needs in a style that cannot be read: every
// stem its blocks name on every channel, the metronome files, the style's silence and count-in
// and the genre's crash cymbals. A stem that holds less than one standard block (a cut-off
// file) counts as unreadable too. Each file is opened once; with `decodeStems` each stem is
// also decoded up to the block's end, which finds a file cut off after a header that still
// claims its whole length (the engine finds that too while it reads, so a rendering need not).
// With `files`, every file is instead decoded whole into that cache, on every core at once, and
// judged from there: a rendering from the same cache then opens no file again. thread: any
std::vector<EngineAssets::ContentFault> trackContentFaults(const ContentLayout& layout,
                                                           const VXStyle& style,
                                                           const VXTrack& track,
                                                           bool decodeStems = true,
                                                           DecodedFileCache* files = nullptr);

}  // namespace korvane
