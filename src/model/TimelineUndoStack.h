#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "model/TrackSnapshot.h"

namespace korvane {

class VXTrack;

// Undo and redo for the timeline, one step per user action. Each step holds the track's
// blocks and comments before and after; changes made elsewhere between two timeline actions
// (the key selector writing into a block) are picked up as a step of their own when the next
// action begins. A different track (opened, new, rebuilt) starts an empty history.
// thread: main
class TimelineUndoStack {
  public:
    // Steps kept; the oldest are dropped beyond this.
    static constexpr std::size_t kMaxSteps = 200;

    // Before a user action on `track`: records what changed since the last step.
    void beginAction(const std::shared_ptr<VXTrack>& track);
    // After it: one step when the action changed the track, none otherwise.
    void endAction(const std::shared_ptr<VXTrack>& track);
    bool isInAction() const { return m_depth > 0; }

    bool canUndo(const std::shared_ptr<VXTrack>& track);
    bool canRedo(const std::shared_ptr<VXTrack>& track);
    // Put the track back as it was before the last step / after the undone one. False when
    // there is nothing to do.
    bool undo(const std::shared_ptr<VXTrack>& track);
    bool redo(const std::shared_ptr<VXTrack>& track);
    // Where the loop markers stand in the state the last undo or redo put back.
    const TrackSnapshot::LoopBars& restoredLoopBars() const { return m_current.loopBars(); }

    // Where the loop markers are read and put back: an undone edit restores the markers it
    // moved together with the blocks.
    void setLoopAccess(std::function<TrackSnapshot::LoopBars()> read,
                       std::function<void(const TrackSnapshot::LoopBars&)> restore);

    // Forget everything, e.g. after another track was loaded.
    void clear();
    // Starts following `track` (a different one clears the history), so that changes made
    // elsewhere before the first action are recorded too; false without a track.
    bool watch(const std::shared_ptr<VXTrack>& track) { return follow(track); }

  private:
    struct Step {
        TrackSnapshot before;
        TrackSnapshot after;
    };

    // Follows `track`: a different track clears the history; returns false without a track.
    bool follow(const std::shared_ptr<VXTrack>& track);
    void commitPending(VXTrack& track);
    void push(Step step);
    TrackSnapshot snapshotOf(const VXTrack& track) const;
    void restore(const TrackSnapshot& snapshot, VXTrack& track) const;

    std::weak_ptr<VXTrack> m_track;
    const VXTrack* m_trackAddress = nullptr;
    TrackSnapshot m_current;
    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    int m_depth = 0;
    std::function<TrackSnapshot::LoopBars()> m_readLoop;
    std::function<void(const TrackSnapshot::LoopBars&)> m_restoreLoop;
};

}  // namespace korvane
