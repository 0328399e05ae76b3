/*
 * Converts player time into the track's style beats through the snapshot's segment list:
 * segmentIndex finds the stretch holding a frame, beatAt measures from that stretch's content
 * start, and wrapsBetween compares two such readings with the plain elapsed time to spot a jump in
 * the track.
 */
#include "platform/midi/SongSnapshot.h"

#include <cmath>

namespace korvane {

namespace {

// Index of the segment holding `p`, -1 before the first, segmentCount when after the last.
int segmentIndex(const SongSnapshot& song, double p) {
    if (song.segmentCount == 0) return -1;
    if (p < static_cast<double>(song.segments[0].playerStart)) return -1;
    for (int i = 0; i < song.segmentCount; ++i) {
        const SongSegment& s = song.segments[static_cast<std::size_t>(i)];
        // Segments are taken in list order, so the first whose end lies past p wins; a frame in a
        // gap between two segments reads as the later one.
        if (p < static_cast<double>(s.playerStart + s.frameCount)) return i;
    }
    return song.segmentCount;
}

}  // namespace

double SongSnapshot::beatAt(double playerFrame) const {
    if (framesPerBeat <= 0.0 || segmentCount == 0) return 0.0;
    const int index = segmentIndex(*this, playerFrame);
    // Before the first segment the first one is used and after the last the last one, so the
    // offset runs on past its edges: with frameStart 0, playerStart 1000 and framesPerBeat 500,
    // player frame 0 gives -1000 / 500 = -2 beats of count-in.
    const SongSegment& s =
        segments[static_cast<std::size_t>(index < 0               ? 0
                                          : index >= segmentCount ? segmentCount - 1
                                                                  : index)];
    const double content =
        static_cast<double>(s.frameStart) + playerFrame - static_cast<double>(s.playerStart);
    return content / framesPerBeat;
}

bool SongSnapshot::wrapsBetween(double earlier, double later) const {
    if (framesPerBeat <= 0.0) return false;
    const double runOn = (later - earlier) / framesPerBeat;
    // A smooth run moves the beat by exactly the elapsed frames over framesPerBeat; a return to
    // earlier content breaks that by more than the tolerance.
    return std::abs(beatAt(later) - beatAt(earlier) - runOn) > 1e-6;
}

std::optional<std::int64_t> SongSnapshot::endPlayerFrame() const {
    if (!ends) return std::nullopt;
    return endFrame;
}

}  // namespace korvane
