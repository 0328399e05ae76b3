/*
 * Turns per-block beat counts and the two marker bars into beat and frame positions. first() and
 * last() scan running beat sums for the blocks that hold the loop start and the loop end, and
 * after() places the next index against those two. Nothing is cached, so each after() call rescans
 * the counts twice.
 */
#include "engine/LoopMarkerPlan.h"

#include <algorithm>
#include <limits>

#include "engine/Saturating.h"

namespace korvane {

namespace {
// after() uses this as the index of a first or last block that does not exist; being the largest
// int64, a missing first sends any index that does not wrap to First, and a missing last never
// triggers Wrap.
constexpr std::int64_t kAbsent = std::numeric_limits<std::int64_t>::max();
}  // namespace

LoopMarkerPlan::LoopMarkerPlan(std::vector<std::int64_t> beatCounts, std::int64_t beatsPerBar,
                               std::int64_t framesPerBeat, std::int64_t loopStartBar,
                               std::int64_t loopEndBar)
    : m_beats(std::move(beatCounts)),
      m_bar(beatsPerBar),
      m_framesPerBeat(framesPerBeat),
      m_startBar(loopStartBar),
      m_endBar(loopEndBar) {}

std::int64_t LoopMarkerPlan::startBeatOf(std::size_t index) const {
    std::int64_t start = 0;
    // At most 2^32 blocks of 2^32 beats: no overflow.
    for (std::size_t i = 0; i < index; ++i) start += m_beats[i];
    return start;
}

std::optional<LoopMarkerPlan::Block> LoopMarkerPlan::block(std::size_t index) const {
    if (index >= m_beats.size()) return std::nullopt;
    const std::int64_t loopStart = Saturating::multiply(m_bar, m_startBar);
    const std::int64_t loopEnd = Saturating::multiply(m_bar, m_endBar);
    const std::int64_t start = startBeatOf(index);
    const std::int64_t end = start + m_beats[index];
    Block result;
    result.index = index;
    const std::int64_t offset = loopStart - start;
    // E.g. 4 beats per bar, a 16-beat block at beat 8, start bar 3: loopStart 12 and offset 4, so
    // frames start at beat 12 with 4 beats passed over.
    if (offset >= 1 && offset < 2 * m_bar && offset < m_beats[index]) {
        result.frameStart = Saturating::multiply(loopStart, m_framesPerBeat);
        result.startBeat = offset;
    } else {
        result.frameStart = Saturating::multiply(start, m_framesPerBeat);
    }
    // Trims only when the end marker falls strictly inside the block: a block at beats 8 to 24
    // with end bar 5 and 4 beats per bar has 4 beats trimmed.
    if (loopEnd > 0 && start < loopEnd && loopEnd < end) result.trimmedEndBeats = end - loopEnd;
    return result;
}

std::optional<LoopMarkerPlan::Block> LoopMarkerPlan::first() const {
    if (m_startBar < 1) return block(0);
    const std::int64_t loopStart = Saturating::multiply(m_bar, m_startBar);
    std::int64_t start = 0;
    for (std::size_t i = 0; i < m_beats.size(); ++i) {
        const std::int64_t end = start + m_beats[i];
        // A start exactly on a block boundary lands on the next block with startBeat 0.
        if (end > loopStart) {
            Block result;
            result.index = i;
            result.frameStart = Saturating::multiply(m_framesPerBeat, loopStart);
            result.startBeat = loopStart - start;
            // A one-bar loop plays only that bar of a longer block.
            if (m_endBar == m_startBar + 1 && end - loopStart >= m_bar) {
                // E.g. 4 beats per bar, loop bars 2 to 3, a block at beats 4 to 16: startBeat 4,
                // and (16 - 8) - 4 = 4 beats trimmed.
                result.trimmedEndBeats = (end - loopStart) - m_bar;
            }
            return result;
        }
        start = end;
    }
    return std::nullopt;
}

std::optional<LoopMarkerPlan::Block> LoopMarkerPlan::last() const {
    if (m_endBar < 0) return m_beats.empty() ? std::nullopt : block(m_beats.size() - 1);
    std::int64_t total = 0;
    for (const std::int64_t beats : m_beats) total += beats;
    // Clamped to the total, so an end marker past the track ends at the block that reaches the
    // total, untrimmed.
    const std::int64_t endBeat = std::min(Saturating::multiply(m_bar, m_endBar), total);
    std::int64_t start = 0;
    for (std::size_t i = 0; i < m_beats.size(); ++i) {
        const std::int64_t end = start + m_beats[i];
        // With >=, a marker on a block boundary ends with the block before it, trimmed by 0.
        if (end >= endBeat) {
            Block result;
            result.index = i;
            result.trimmedEndBeats = end - endBeat;
            result.frameStart = Saturating::multiply(start, m_framesPerBeat);
            return result;
        }
        start = end;
    }
    return std::nullopt;
}

LoopMarkerPlan::Move LoopMarkerPlan::after(std::optional<std::size_t> newest) const {
    if (!newest || *newest + 1 >= m_beats.size()) {
        // The end of the row: back to the loop start when there is an end marker.
        return m_endBar < 1 ? Move::End : Move::Wrap;
    }
    const auto indexOf = [](const std::optional<Block>& b) {
        return b ? static_cast<std::int64_t>(b->index) : kAbsent;
    };
    const auto next = static_cast<std::int64_t>(*newest + 1);
    const std::int64_t lastIndex = indexOf(last());
    const std::int64_t firstIndex = indexOf(first());
    // Wrap is tested before First, so leaving the loop's last block with an end marker goes back
    // round.
    if (next > lastIndex && m_endBar >= 1) return Move::Wrap;
    if (next < firstIndex) return Move::First;
    if (next < lastIndex) return Move::Next;
    if (next == lastIndex) return Move::Last;
    return Move::Nothing;
}

}  // namespace korvane
