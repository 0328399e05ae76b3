#pragma once

namespace korvane {

// How a style's beat is counted by the gear that follows it. MIDI clock always counts quarter
// notes (24 ticks each), whatever the signature, because every receiver reads it that way; JACK
// counts the note the signature names below the line.
struct SyncMeter {
    int beatsPerBar = 4;        // the style's beats in a bar
    int midiTicksPerBeat = 24;  // MIDI clock ticks in one style beat
    int jackBeatsPerBeat = 1;   // JACK beats (of `beatType`) in one style beat
    int beatType = 4;

    // The meter of a time-signature code (0 4/4, 1 6/8, 2 3/4, 3 12/8, 4 5/4, 5 6/4, 6 7/4) with
    // the style's `beatsPerBar`. In 6/8 a style beat is an eighth note: 12 ticks. In 12/8 it is
    // a dotted quarter note: 36 ticks, and three JACK eighths. thread: any
    static SyncMeter forSignature(int timeSignatureCode, int beatsPerBar);

    // Song Position Pointer counts sixteenth notes: six ticks each.
    static constexpr int kTicksPerSixteenth = 6;

    int jackBeatsPerBar() const { return beatsPerBar * jackBeatsPerBeat; }
    bool operator==(const SyncMeter&) const = default;
};

}  // namespace korvane
