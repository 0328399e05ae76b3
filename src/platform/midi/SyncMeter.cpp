/*
 * Turns a time-signature code into a sync meter; only codes 1 and 3 change the quarter-note
 * defaults.
 */
#include "platform/midi/SyncMeter.h"

#include <algorithm>

namespace korvane {

SyncMeter SyncMeter::forSignature(int timeSignatureCode, int beatsPerBar) {
    SyncMeter meter;
    // Zero or negative counts become one.
    meter.beatsPerBar = std::max(beatsPerBar, 1);
    if (timeSignatureCode == 1) {
        meter.midiTicksPerBeat = 12;
        meter.beatType = 8;
    } else if (timeSignatureCode == 3) {
        meter.midiTicksPerBeat = 36;
        meter.jackBeatsPerBeat = 3;
        meter.beatType = 8;
    }
    return meter;
}

}  // namespace korvane
