/*
 * Finds the bars a foot switch jumps between and the track block it lands in. sectionBars gathers
 * bar 0, the loop start and every bar holding a non-blank comment, keeping only bars inside the
 * track, into a sorted list without repeats. nextBar and previousBar choose from that list for a
 * beat position. blockAtBeat maps a beat to the track item holding it and that item's start beat,
 * and can step forward past a given position.
 */
#include "gear/SectionJumps.h"

#include <algorithm>

#include "model/VXTrack.h"
#include "model/VXTrackComment.h"
#include "model/VXTrackItem.h"

namespace korvane {

std::vector<std::int64_t> SectionJumps::sectionBars(const VXTrack& track, std::int64_t loopStartBar,
                                                    std::int64_t beatsPerBar) {
    // Bar 0 is always present, so the list is never empty.
    std::vector<std::int64_t> bars{0};
    const auto beats = static_cast<std::int64_t>(track.beatsInTrack());
    // The bar holding the final beat: 10 beats at 4 per bar gives (10-1)/4 = 2. An empty track
    // gives -1/4, which truncates to 0.
    const std::int64_t lastBar = beatsPerBar > 0 ? (beats - 1) / beatsPerBar : 0;
    // A loop start of 0 is already in the list, and one past the last bar is dropped.
    if (loopStartBar > 0 && loopStartBar <= lastBar) bars.push_back(loopStartBar);
    for (const VXTrackComment& comment : track.comments()) {
        const auto& text = comment.comment();
        // A missing comment, or one of only spaces and tabs, starts no section.
        const bool blank = !text || text->find_first_not_of(" \t") == std::string::npos;
        if (!blank && static_cast<std::int64_t>(comment.barIndex()) <= lastBar) {
            bars.push_back(comment.barIndex());
        }
    }
    std::sort(bars.begin(), bars.end());
    // Drops repeats, such as a loop start and a comment on the same bar.
    bars.erase(std::unique(bars.begin(), bars.end()), bars.end());
    return bars;
}

std::optional<std::int64_t> SectionJumps::nextBar(const std::vector<std::int64_t>& bars,
                                                  double beat, std::int64_t beatsPerBar) {
    if (beatsPerBar <= 0) return std::nullopt;
    for (const std::int64_t bar : bars) {
        // Strictly after: at 4 beats per bar and beat 8.0, bar 2 (beat 8) is skipped.
        if (static_cast<double>(bar * beatsPerBar) > beat) return bar;
    }
    return std::nullopt;
}

std::optional<std::int64_t> SectionJumps::previousBar(const std::vector<std::int64_t>& bars,
                                                      double beat, std::int64_t beatsPerBar) {
    if (beatsPerBar <= 0 || bars.empty()) return std::nullopt;
    std::size_t holding = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // The bars are sorted, so holding ends as the last bar starting at or before beat. It
        // stays 0 when none do.
        if (static_cast<double>(bars[i] * beatsPerBar) <= beat) holding = i;
    }
    const double into = beat - static_cast<double>(bars[holding] * beatsPerBar);
    // Example: bars {0,4}, 4 beats per bar. At beat 17.5, into is 1.5, so bar 4 is returned. At
    // beat 16.5, into is 0.5, so bar 0 is returned.
    if (into > 1.0 || holding == 0) return bars[holding];
    return bars[holding - 1];
}

SectionJumps::Block SectionJumps::blockAtBeat(const VXTrack& track, std::int64_t beat,
                                              std::optional<double> after) {
    const auto& items = track.trackItems();
    if (items.empty()) return {};
    // Negative beats are treated as beat 0, the first block.
    beat = std::max<std::int64_t>(beat, 0);
    std::vector<std::int64_t> starts;
    std::int64_t start = 0;
    // Defaults to the last block, so a beat past the end lands there.
    std::size_t holding = items.size() - 1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        starts.push_back(start);
        const std::int64_t beats = items[i]->beatCount();
        if (holding == items.size() - 1 && beat < start + beats && beat >= start) holding = i;
        start += beats;
    }
    if (after) {
        // A section starting inside a block is reached at the block's start; going forward
        // never lands at or before where the music already is.
        while (holding + 1 < items.size() && static_cast<double>(starts[holding]) <= *after) {
            ++holding;
        }
        // Even the last block starts at or before after, so an empty Block with a null item is
        // returned.
        if (static_cast<double>(starts[holding]) <= *after) return {};
    }
    return Block{items[holding], starts[holding]};
}

}  // namespace korvane
