#pragma once

#include <cstdint>
#include <string>

#include "platform/midi/StandardMidiFile.h"

namespace korvane {

class VXTrack;
class VXTrackItem;

// What a rendering plays, as a DAW needs it to line its grid up with the audio: the style's
// signature, the tempo on the content's own grid at the rendering's speed, and the order the
// blocks are played in (a loop repeated between the bars before it and the rest).
struct TempoMapInput {
    const VXTrack* track = nullptr;
    std::int64_t timeSignature = 0;  // the style's code
    // Frames of one beat at 1.0, as the content's silence file measures it.
    std::int64_t framesPerBeat = 0;
    std::int64_t sampleRate = 44100;
    double speed = 1.0;
    int countInBars = 0;
    // Above 1: the bars from loopStartBar up to loopEndBar (end excluded) play this many times.
    int loopPasses = 1;
    std::int64_t loopStartBar = 0;
    std::int64_t loopEndBar = 0;
};

// A Standard MIDI File of format 1 for the rendering's start: a conductor track with the time
// signature and the tempo, and a track of markers: "Count-in", each section's name where it
// starts and each block ("A", "B fill 1", "C end", "rest") where it starts, in played order, a
// loop's blocks once for each pass. thread: any
StandardMidiFile tempoMapFile(const TempoMapInput& input);

// A block as the markers name it: its groove, then what it is ("B", "B fill 1", "A end"); a
// spacer is "rest".
std::string blockMarkerName(const VXTrackItem& item);

}  // namespace korvane
