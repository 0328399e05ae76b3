/*
 * Builds a two-track format-1 MIDI file that lines a DAW's grid up with a rendering. The conductor
 * track holds the time signature, one tempo and an end. The markers track holds the count-in, the
 * sections and the blocks, placed in played order. meterOf derives the signature and the ticks per
 * beat from the style's code. playedOrder expands a loop into stretches of output beats, and
 * tempoMapFile maps each track beat through those stretches to an output tick. Both tracks end at
 * the same tick.
 */
#include "model/TempoMap.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "model/TimeSignature.h"
#include "model/TrackBuilder.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"

namespace korvane {
namespace {

using Smf = StandardMidiFile;

struct Meter {
    int numerator = 4;
    int denominator = 4;
    std::int64_t beatsPerBar = 4;
    // MIDI counts in quarter notes; a style's beat may be an eighth (6/8) or a dotted quarter
    // (12/8).
    std::int64_t ticksPerBeat = Smf::kDefaultTicksPerQuarter;
};

// Ticks per beat is the beat's length in quarters times ticks per quarter. For 6/8 with 6 beats
// per bar this is 4·6/(8·6) = half a quarter, an eighth. For 12/8 with 4 beats it is 4·12/(8·4) =
// 1.5 quarters, a dotted quarter. An unknown code keeps 4/4 and gives one quarter.
Meter meterOf(std::int64_t code) {
    Meter meter;
    meter.beatsPerBar = timesignature::beatsPerBar(code);
    const std::string shown = timesignature::displayName(code);
    const std::size_t slash = shown.find('/');
    int numerator = 0;
    int denominator = 0;
    // Both sides of the shown name's slash must parse as positive numbers; otherwise the meter
    // stays at 4/4.
    if (slash != std::string::npos &&
        std::from_chars(shown.data(), shown.data() + slash, numerator).ec == std::errc() &&
        std::from_chars(shown.data() + slash + 1, shown.data() + shown.size(), denominator).ec ==
            std::errc() &&
        numerator > 0 && denominator > 0) {
        meter.numerator = numerator;
        meter.denominator = denominator;
    }
    meter.ticksPerBeat = Smf::kDefaultTicksPerQuarter * 4 * meter.numerator /
                         (meter.denominator * meter.beatsPerBar);
    return meter;
}

// A stretch of the track's beats, played from `outputBeat` on.
struct Played {
    std::int64_t outputBeat = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
};

// Stretches start at firstBeat, which is after the count-in, and each one continues where the
// previous ended; empty stretches are dropped.
std::vector<Played> playedOrder(const TempoMapInput& input, std::int64_t firstBeat,
                                std::int64_t beatsPerBar, std::int64_t totalBeats) {
    std::vector<Played> order;
    std::int64_t at = firstBeat;
    const auto play = [&](std::int64_t from, std::int64_t to) {
        if (to <= from) return;
        order.push_back({at, from, to});
        at += to - from;
    };
    // A loop is expanded only with more than one pass and a non-empty bar range, clamped inside
    // the track. For example, take bars 2 to 4 in 4/4, 3 passes and 32 beats: this plays 0–8, then
    // 8–16 three times, then 16–32.
    if (input.loopPasses > 1 && input.loopEndBar > input.loopStartBar) {
        const std::int64_t loopFrom =
            std::clamp<std::int64_t>(input.loopStartBar * beatsPerBar, 0, totalBeats);
        const std::int64_t loopTo =
            std::clamp<std::int64_t>(input.loopEndBar * beatsPerBar, loopFrom, totalBeats);
        play(0, loopFrom);
        for (int pass = 0; pass < input.loopPasses; ++pass) play(loopFrom, loopTo);
        play(loopTo, totalBeats);
    } else {
        play(0, totalBeats);
    }
    return order;
}

}  // namespace

// Fills are numbered from 1 by their distance from the first fill type.
std::string blockMarkerName(const VXTrackItem& item) {
    const int type = item.blockType();
    if (type == kBlockTypeSpacer) return "rest";
    const std::string groove = item.trackItemDescription();
    if (type >= kBlockTypeFillA && type <= kBlockTypeFillC)
        return groove + " fill " + std::to_string(type - kBlockTypeFillA + 1);
    if (type == kBlockTypeEnding) return groove + " end";
    return groove;
}

StandardMidiFile tempoMapFile(const TempoMapInput& input) {
    const Meter meter = meterOf(input.timeSignature);
    Smf file;
    Smf::Track conductor;
    conductor.events.push_back(Smf::trackName("Tempo"));
    conductor.events.push_back(Smf::timeSignature(0, meter.numerator, meter.denominator));
    // A beat lasts frames per beat over the sample rate, shortened by the speed. If any of these
    // is missing, a beat of 0.5 s (120 beats a minute) is used.
    const double beatSeconds = input.framesPerBeat > 0 && input.sampleRate > 0 && input.speed > 0
                                   ? static_cast<double>(input.framesPerBeat) /
                                         static_cast<double>(input.sampleRate) / input.speed
                                   : 0.5;
    // MIDI tempo is microseconds per quarter, so the beat's seconds are divided by its length in
    // quarters. A 0.5 s eighth-note beat in 6/8 gives 1 s per quarter, or 1,000,000.
    const double quartersPerBeat =
        static_cast<double>(meter.ticksPerBeat) / static_cast<double>(Smf::kDefaultTicksPerQuarter);
    conductor.events.push_back(Smf::tempo(
        0, static_cast<std::uint32_t>(std::llround(beatSeconds / quartersPerBeat * 1e6))));

    Smf::Track markers;
    markers.events.push_back(Smf::trackName("Sections and blocks"));
    // A negative count-in counts as none.
    const std::int64_t countInBeats = std::max(input.countInBars, 0) * meter.beatsPerBar;
    if (countInBeats > 0) markers.events.push_back(Smf::marker(0, "Count-in"));
    // The end starts at the count-in, so a file without a track still spans the count-in.
    std::int64_t endBeat = countInBeats;
    if (input.track != nullptr) {
        struct Block {
            std::int64_t start = 0;
            std::int64_t end = 0;
            std::string name;
        };
        std::vector<Block> blocks;
        std::int64_t beat = 0;
        // Each block covers the beats from the running total up to the total plus its own count,
        // in track order.
        for (const auto& item : input.track->trackItems()) {
            const std::int64_t beats = item->beatCount();
            blocks.push_back({beat, beat + beats, blockMarkerName(*item)});
            beat += beats;
        }
        const auto sections = TrackBuilder::sectionNames(*input.track);
        for (const Played& part : playedOrder(input, countInBeats, meter.beatsPerBar, beat)) {
            const auto tickOf = [&](std::int64_t trackBeat) {
                // A track beat inside this stretch lands at the stretch's output beat plus its
                // offset from the stretch's start.
                return (part.outputBeat + trackBeat - part.from) * meter.ticksPerBeat;
            };
            for (const VXTrackComment& section : sections) {
                const std::int64_t at =
                    static_cast<std::int64_t>(section.barIndex()) * meter.beatsPerBar;
                // A section is marked in every stretch that holds its first beat, so a looped
                // section is named once per pass.
                if (at >= part.from && at < part.to)
                    markers.events.push_back(Smf::marker(tickOf(at), *section.comment()));
            }
            for (const Block& block : blocks) {
                // Blocks that do not overlap the stretch are skipped.
                if (block.end <= part.from || block.start >= part.to) continue;
                // A loop that starts inside a block names it where the loop starts.
                markers.events.push_back(
                    Smf::marker(tickOf(std::max(block.start, part.from)), block.name));
            }
            // The stretches come in output order, so after the loop this holds the end of the last
            // one.
            endBeat = part.outputBeat + part.to - part.from;
        }
    }
    const std::int64_t endTick = endBeat * meter.ticksPerBeat;
    // Both tracks close at the same tick with an end-of-track meta event.
    conductor.events.push_back({endTick, 0xff, Smf::kEndOfTrack, ""});
    markers.events.push_back({endTick, 0xff, Smf::kEndOfTrack, ""});
    file.tracks.push_back(std::move(conductor));
    file.tracks.push_back(std::move(markers));
    return file;
}

}  // namespace korvane
