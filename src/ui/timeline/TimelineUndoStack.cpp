/*
 * Keeps undo and redo for one track as pairs of whole-track snapshots instead of recording edits.
 * m_current is the state last seen, and any difference from it found when an outermost action
 * begins or ends, or before an undo, becomes one step, so edits made outside actions are still
 * captured. Actions nest by depth; undo and redo refuse while one is open. Following another
 * track, or the followed one having been destroyed, drops all history.
 */
#include "ui/timeline/TimelineUndoStack.h"

#include "model/VXTrack.h"

namespace korvane {

bool TimelineUndoStack::follow(const std::shared_ptr<VXTrack>& track) {
    if (!track) return false;
    // A new track allocated at a dead track's address still resets, because the weak pointer has
    // expired.
    if (m_trackAddress != track.get() || m_track.expired()) {
        clear();
        m_track = track;
        m_trackAddress = track.get();
        m_current = TrackSnapshot::of(*track);
    }
    return true;
}

void TimelineUndoStack::commitPending(VXTrack& track) {
    TrackSnapshot now = TrackSnapshot::of(track);
    if (now == m_current) return;
    push({m_current, now});
    m_current = std::move(now);
}

void TimelineUndoStack::push(Step step) {
    m_undo.push_back(std::move(step));
    // The oldest step goes once kMaxSteps is exceeded; any new step ends the redo history.
    if (m_undo.size() > kMaxSteps) m_undo.erase(m_undo.begin());
    m_redo.clear();
}

void TimelineUndoStack::beginAction(const std::shared_ptr<VXTrack>& track) {
    if (m_depth++ > 0 || !follow(track)) return;
    commitPending(*track);
}

void TimelineUndoStack::endAction(const std::shared_ptr<VXTrack>& track) {
    if (m_depth == 0 || --m_depth > 0 || !follow(track)) return;
    commitPending(*track);
}

bool TimelineUndoStack::canUndo(const std::shared_ptr<VXTrack>& track) {
    if (!follow(track)) return false;
    // Changes not yet committed count as undoable even when the stack is empty.
    return !m_undo.empty() || !(TrackSnapshot::of(*track) == m_current);
}

bool TimelineUndoStack::canRedo(const std::shared_ptr<VXTrack>& track) {
    if (!follow(track)) return false;
    // Redo only while the track still equals the last snapshot, so it never overwrites later
    // edits.
    return !m_redo.empty() && TrackSnapshot::of(*track) == m_current;
}

bool TimelineUndoStack::undo(const std::shared_ptr<VXTrack>& track) {
    if (m_depth > 0 || !follow(track)) return false;
    commitPending(*track);
    if (m_undo.empty()) return false;
    Step step = std::move(m_undo.back());
    m_undo.pop_back();
    step.before.restoreInto(*track);
    // The restored state becomes current, so the restore itself is not taken for a new change next
    // time.
    m_current = step.before;
    m_redo.push_back(std::move(step));
    return true;
}

bool TimelineUndoStack::redo(const std::shared_ptr<VXTrack>& track) {
    if (m_depth > 0 || !follow(track)) return false;
    // A change made after the undo ends the redo history.
    if (!(TrackSnapshot::of(*track) == m_current)) {
        commitPending(*track);
        return false;
    }
    if (m_redo.empty()) return false;
    Step step = std::move(m_redo.back());
    m_redo.pop_back();
    step.after.restoreInto(*track);
    m_current = step.after;
    m_undo.push_back(std::move(step));
    return true;
}

void TimelineUndoStack::clear() {
    m_undo.clear();
    m_redo.clear();
    m_current = TrackSnapshot();
    m_track.reset();
    m_trackAddress = nullptr;
}

}  // namespace korvane
