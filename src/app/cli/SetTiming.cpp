/*
 * Turns a readable set song's session into beat counts and seconds per beat, which seconds()
 * multiplies into its length.
 */
#include "cli/SetTiming.h"

#include "model/SetListLoader.h"
#include "model/TimeSignature.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"

namespace korvane::cli {

SetTiming SetTiming::of(const LoadedSetSong& song) {
    SetTiming timing;
    if (!song.isReadable()) return timing;
    const Session& session = *song.loaded->session;
    const VXStyle& style = *session.style();
    const double tempo = static_cast<double>(style.bpm()) * session.speedFactor();
    // Style BPM times the speed: 120 BPM at speed 0.5 is 60, one second a beat; a zero tempo stays
    // zero.
    timing.secondsPerBeat = tempo > 0.0 ? 60.0 / tempo : 0.0;
    timing.countInBeats = static_cast<std::int64_t>(session.countIn()) *
                          timesignature::beatsPerBar(style.timeSignature());
    timing.trackBeats = static_cast<std::int64_t>(session.track()->beatsInTrack());
    return timing;
}

}  // namespace korvane::cli
