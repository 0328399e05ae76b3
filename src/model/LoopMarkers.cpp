/*
 * Keeps the loop's start and end bar indices for the ruler; an absent end means the loop runs to
 * the end of the track. tellService is the one place that passes them to the m_setStartBar
 * callback. It sends the start and an end one past the last looped bar, or -1 for no end. The
 * press handlers and the track events change the markers and return whether anything changed, so
 * the caller can redraw.
 */
#include "model/LoopMarkers.h"

#include <algorithm>

namespace korvane {

int LoopMarkers::clampIndex(int index) const {
    // With no labels the range collapses to 0..0.
    return std::clamp(index, 0, std::max(0, m_labelCount - 1));
}

void LoopMarkers::tellService() {
    // An absent start goes out as 0, and the end as one past it: end index 3 is sent as 4.
    if (m_setStartBar) m_setStartBar(m_start.value_or(0), m_end ? *m_end + 1 : -1);
}

bool LoopMarkers::layoutLoops(std::int64_t engineStartBar, std::int64_t engineEndBar) {
    // Only the first layout after trackChanged takes the engine's bars; later calls send the
    // current markers again.
    if (m_initialLoopsDone) {
        tellService();
        return false;
    }
    m_initialLoopsDone = true;
    m_start = engineStartBar == -1 ? 0
                                   : clampIndex(static_cast<int>(std::clamp<std::int64_t>(
                                         engineStartBar, 0, m_labelCount)));
    if (engineEndBar == -1) {
        m_end.reset();
    } else if (engineEndBar != 0 && m_lastBar >= engineEndBar - 1) {
        m_end = clampIndex(static_cast<int>(engineEndBar - 1));
    } else {
        m_end = m_lastBar;
    }
    return true;
}

bool LoopMarkers::leftPressed(int index) {
    // A start pressed past the current end is refused and changes nothing.
    if (m_end && *m_end < index) return false;
    // Pressing the current start again moves it back to bar 0.
    m_start = (m_start && *m_start == index) ? 0 : index;
    return true;
}

bool LoopMarkers::rightPressed(int index) {
    if (m_start && index < *m_start) return false;
    if (m_end && *m_end == index) {
        // Pressing the end again clears it when it is on the last bar, and otherwise moves it to
        // the last bar.
        if (index == m_lastBar) {
            m_end.reset();
        } else {
            m_end = m_lastBar;
        }
    } else {
        m_end = std::min(index, m_lastBar);
    }
    return true;
}

bool LoopMarkers::moveStartToFirstIfNeeded() {
    if (m_start && *m_start < m_lastBar) return false;
    // Comparing the optional with 0 is false when the start is absent, so an absent start is set
    // to 0 and counts as a change.
    if (m_start == 0) return false;
    m_start = 0;
    return true;
}

bool LoopMarkers::didAddTrackItem() {
    bool changed = moveStartToFirstIfNeeded();
    if (m_end != m_lastBar) {
        m_end = m_lastBar;
        changed = true;
    }
    return changed;
}

bool LoopMarkers::trackLengthChanged() {
    bool changed = moveStartToFirstIfNeeded();
    // An end one bar short of the last bar, or no end at all, moves to the new last bar: with last
    // bar 9, an end of 8 becomes 9 and an end of 5 stays.
    if (!m_end || (*m_end >= m_lastBar - 1 && *m_end != m_lastBar)) {
        m_end = m_lastBar;
        changed = true;
    }
    return changed;
}

void LoopMarkers::resetToTrack() {
    m_start = 0;
    m_end = m_lastBar;
}

void LoopMarkers::trackChanged() {
    // Lets the next layoutLoops take the engine's bars again.
    m_initialLoopsDone = false;
    resetToTrack();
}

void LoopMarkers::restore(std::optional<int> start, std::optional<int> end) {
    // The values are taken as given, without clamping to the labels.
    m_start = start;
    m_end = end;
    tellService();
}

void LoopMarkers::removeLimits() {
    resetToTrack();
    // The end handle stands on the track's last bar: the service hears that bar's number, as
    // the ruler shows it, however many labels the ruler holds.
    tellService();
}

}  // namespace korvane
