/*
 * Keeps undo and redo for one followed track as before/after snapshot pairs, with m_current as the
 * snapshot the history last agreed on. Every public entry first calls follow, which clears the
 * history and takes a fresh snapshot when the track object differs or has gone away. beginAction
 * and endAction bracket user actions with a depth counter, and only the outermost pair calls
 * commitPending, which turns any difference from m_current into one step. Undo and redo put a
 * step's snapshot back through the track and the loop callbacks, then move m_current to it.
 */
#include "model/TimelineUndoStack.h"

#include "model/VXTrack.h"

namespace korvane {

bool TimelineUndoStack::follow(const std::shared_ptr<VXTrack>& track) {
    if (!track) return false;
    // The raw address catches a different track; expired catches the old one having been
    // destroyed, even when a new track reuses its address.
    if (m_trackAddress != track.get() || m_track.expired()) {
        clear();
        m_track = track;
        m_trackAddress = track.get();
        m_current = snapshotOf(*track);
    }
    return true;
}

TrackSnapshot TimelineUndoStack::snapshotOf(const VXTrack& track) const {
    return TrackSnapshot::of(track, m_readLoop ? m_readLoop() : TrackSnapshot::LoopBars{});
}

void TimelineUndoStack::restore(const TrackSnapshot& snapshot, VXTrack& track) const {
    snapshot.restoreInto(track);
    if (m_restoreLoop) m_restoreLoop(snapshot.loopBars());
}

void TimelineUndoStack::setLoopAccess(std::function<TrackSnapshot::LoopBars()> read,
                                      std::function<void(const TrackSnapshot::LoopBars&)> restore) {
    m_readLoop = std::move(read);
    m_restoreLoop = std::move(restore);
}

void TimelineUndoStack::commitPending(VXTrack& track) {
    TrackSnapshot now = snapshotOf(track);
    if (now == m_current) {
        // The markers may have moved since; the next step starts from where they are now.
        m_current.setLoopBars(now.loopBars());
        return;
    }
    push({m_current, now});
    m_current = std::move(now);
}

void TimelineUndoStack::push(Step step) {
    m_undo.push_back(std::move(step));
    // Once more than kMaxSteps are held the oldest step is dropped; every new step also ends the
    // redo history.
    if (m_undo.size() > kMaxSteps) m_undo.erase(m_undo.begin());
    m_redo.clear();
}

void TimelineUndoStack::beginAction(const std::shared_ptr<VXTrack>& track) {
    // Only the outermost begin records; nested calls just deepen the count, and the count rises
    // even when there is no track.
    if (m_depth++ > 0 || !follow(track)) return;
    commitPending(*track);
}

void TimelineUndoStack::endAction(const std::shared_ptr<VXTrack>& track) {
    if (m_depth == 0 || --m_depth > 0 || !follow(track)) return;
    commitPending(*track);
}

bool TimelineUndoStack::canUndo(const std::shared_ptr<VXTrack>& track) {
    if (!follow(track)) return false;
    return !m_undo.empty() || !(snapshotOf(*track) == m_current);
}

bool TimelineUndoStack::canRedo(const std::shared_ptr<VXTrack>& track) {
    if (!follow(track)) return false;
    return !m_redo.empty() && snapshotOf(*track) == m_current;
}

bool TimelineUndoStack::undo(const std::shared_ptr<VXTrack>& track) {
    if (m_depth > 0 || !follow(track)) return false;
    // Changes made outside an action become a step first, so this undo takes those back before any
    // older step.
    commitPending(*track);
    if (m_undo.empty()) return false;
    Step step = std::move(m_undo.back());
    m_undo.pop_back();
    restore(step.before, *track);
    m_current = step.before;
    m_redo.push_back(std::move(step));
    return true;
}

bool TimelineUndoStack::redo(const std::shared_ptr<VXTrack>& track) {
    if (m_depth > 0 || !follow(track)) return false;
    // A change made after the undo ends the redo history.
    if (!(snapshotOf(*track) == m_current)) {
        commitPending(*track);
        return false;
    }
    if (m_redo.empty()) return false;
    Step step = std::move(m_redo.back());
    m_redo.pop_back();
    restore(step.after, *track);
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
