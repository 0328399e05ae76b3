#pragma once

namespace korvane {

class VXGenre;

// The click (metronome) channel of a mix: where it is and whether it is muted. Passed to
// whoever needs it; nothing keeps a process-wide one.
struct ClickChannel {
    // -1 when the genre has no click.
    int index = -1;
    bool mute = true;
    bool operator==(const ClickChannel&) const = default;
};

// The click is the genre's last channel, when it has one; -1 otherwise. thread: any
int clickChannelOf(const VXGenre& genre);

}  // namespace korvane
