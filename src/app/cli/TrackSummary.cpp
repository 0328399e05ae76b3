/*
 * Walks the track's items once, recording each block's bar, beat and time, then groups the block
 * starts under the bar comments into sections; also formats time signatures and loop markers.
 */
#include "cli/TrackSummary.h"

#include <algorithm>

#include "cli/ArrangementWords.h"
#include "model/TimeSignature.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"

namespace korvane::cli {

TrackSummary TrackSummary::of(const VXTrack& track, const VXStyle& style, double speed) {
    TrackSummary summary;
    const std::uint32_t beatsPerBlock = style.beatCount();
    summary.beatsPerBar = timesignature::beatsPerBar(style.timeSignature());
    const std::uint32_t perBar = summary.beatsPerBar;
    // A speed of zero or below falls back to the style's own tempo; a style BPM of 0 leaves
    // secondsPerBeat at 0, so all times come out zero.
    const double bpm = static_cast<double>(style.bpm()) * (speed > 0.0 ? speed : 1.0);
    summary.secondsPerBeat = bpm > 0.0 ? 60.0 / bpm : 0.0;
    summary.words = ArrangementWords::print(track, beatsPerBlock, perBar);

    std::uint64_t beat = 0;
    std::vector<std::uint64_t> starts;
    for (const auto& item : track.trackItems()) {
        starts.push_back(beat);
        // Bars count from 1: with 4 beats per bar, a block starting on beat 8 sits in bar 3.
        summary.blocks.push_back(Block{ArrangementWords::word(*item, beatsPerBlock),
                                       beat / perBar + 1, beat, item->beatCount(),
                                       static_cast<double>(beat) * summary.secondsPerBeat});
        beat += item->beatCount();
    }
    summary.beats = beat;
    summary.durationSeconds = static_cast<double>(beat) * summary.secondsPerBeat;

    // Sections as the track builder cuts them: a block belongs to the section whose bar it
    // starts before the next section's; a track without a name at bar 1 starts with "Start".
    std::vector<VXTrackComment> names = ArrangementWords::sections(track);
    // When no comment sits at bar 0, a section named Start is put first to hold the blocks before
    // the first comment.
    if (names.empty() || names.front().barIndex() != 0)
        names.insert(names.begin(), VXTrackComment(std::string("Start"), 0));
    std::size_t next = 0;
    for (std::size_t j = 0; j < names.size(); ++j) {
        const bool last = j + 1 == names.size();
        const std::uint64_t boundary =
            last ? UINT64_MAX : static_cast<std::uint64_t>(names[j + 1].barIndex()) * perBar;
        const std::size_t first = next;
        while (next < starts.size() && starts[next] < boundary) ++next;
        if (next == first) continue;  // an empty section is dropped with its name
        const std::uint64_t startBeat = starts[first];
        const std::uint64_t endBeat = next < starts.size() ? starts[next] : summary.beats;
        // The last bar rounds the end beat up, so a section ending mid-bar counts that bar, and
        // max keeps it no earlier than the first bar; beats 0 to 10 in 4/4 give bars 1 to 3.
        summary.sections.push_back(Section{
            names[j].comment().value_or(""), startBeat / perBar + 1,
            std::max<std::uint64_t>((endBeat + perBar - 1) / perBar, startBeat / perBar + 1),
            startBeat, static_cast<double>(startBeat) * summary.secondsPerBeat});
    }
    return summary;
}

Value TrackSummary::timeSignatureJson(std::int64_t code) {
    const std::string shown = timesignature::displayName(code);
    return Value{{"name", shown.empty() ? Value() : Value(shown)}, {"code", code}};
}

std::string TrackSummary::loopText(std::int64_t startBar, std::int64_t endBar) {
    // Counted from 1 in 64 unsigned bits: a start bar of 2^63 - 1 is bar 2^63, no overflow.
    const std::uint64_t first = static_cast<std::uint64_t>(std::max<std::int64_t>(startBar, 0)) + 1;
    if (endBar < 0) {
        if (startBar < 1) return "none";
        return "none (playback starts at bar " + std::to_string(first) + ")";
    }
    return "bars " + std::to_string(first) + " to " +
           std::to_string(std::max(static_cast<std::uint64_t>(endBar), first));
}

std::vector<std::string> TrackSummary::loopNotes(std::int64_t startBar, std::int64_t endBar,
                                                 std::uint64_t beats, std::uint32_t beatsPerBar) {
    std::vector<std::string> notes;
    if (beatsPerBar == 0) return notes;
    // The bars the track reaches into, a last part bar included.
    const std::uint64_t lastBar = beats / beatsPerBar + (beats % beatsPerBar != 0 ? 1 : 0);
    const std::string track = "the track's last bar is " + std::to_string(lastBar);
    // A start bar counted from 0 at or past lastBar begins after the track's last bar.
    if (startBar >= 1 && static_cast<std::uint64_t>(startBar) >= lastBar) {
        notes.push_back("the loop start, bar " +
                        std::to_string(static_cast<std::uint64_t>(startBar) + 1) +
                        ", lies beyond the track (" + track + ")");
    }
    if (endBar >= 1 && static_cast<std::uint64_t>(endBar) > lastBar) {
        notes.push_back("the loop end, after bar " + std::to_string(endBar) +
                        ", lies beyond the track (" + track + "): the loop ends with the track");
    }
    return notes;
}

}  // namespace korvane::cli
