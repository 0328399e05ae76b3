/*
 * Edits a track's timeline through three pieces of selection state: one selected block, an
 * insertion point between blocks, and a copy range of indexes (-1 when unset). On these it pastes,
 * adds, deletes, shifts by a beat, stretches, comments and undoes. The track and every outside
 * effect come through Hooks, and the track is fetched again on each call. Each entry point returns
 * a Layout that tells the view whether and how to redraw. Changes happen inside an Action, so each
 * user action becomes one undo step, and the loop bars are captured and restored through hooks
 * wired up at construction.
 */
#include "model/TimelineEditor.h"

#include <algorithm>

#include "model/NotificationNames.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"

namespace korvane {

// One user action: changes made inside it form one undo step.
class TimelineEditor::Action {
  public:
    // The track is kept from construction, so the undo action is opened and closed on the same
    // track even if the hook returns another one in between.
    explicit Action(TimelineEditor& editor) : m_editor(editor), m_track(editor.track()) {
        m_editor.m_undo.beginAction(m_track);
    }
    ~Action() { m_editor.m_undo.endAction(m_track); }
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

  private:
    TimelineEditor& m_editor;
    std::shared_ptr<VXTrack> m_track;
};

TimelineEditor::TimelineEditor(Hooks hooks, const TimelineMetrics& metrics)
    : m_hooks(std::move(hooks)), m_metrics(metrics) {
    m_undo.setLoopAccess(m_hooks.loopBars, m_hooks.restoreLoopBars);
}

// Without a track hook there is no track; every caller checks for null.
std::shared_ptr<VXTrack> TimelineEditor::track() const {
    return m_hooks.track ? m_hooks.track() : nullptr;
}

bool TimelineEditor::canEdit() const { return m_hooks.canEdit && m_hooks.canEdit(); }

void TimelineEditor::notice(const char* text) const {
    if (m_hooks.notice) m_hooks.notice(text);
}

// An index past the end gives null rather than failing.
std::shared_ptr<VXTrackItem> TimelineEditor::itemAt(std::size_t index) const {
    const auto current = track();
    if (!current || index >= current->trackItems().size()) return nullptr;
    return current->trackItems()[index];
}

// The selected block is found by searching the track, so a block that has since left the track
// reads as no selection (-1).
int TimelineEditor::selectedItemIndex() const {
    const auto current = track();
    if (!m_selected || !current) return -1;
    const auto index = current->indexOfTrackItem(*m_selected);
    return index ? static_cast<int>(*index) : -1;
}

// Copy mode is checked first: blocks outside the range dim to 0.4 and the range's first block is
// marked. With only an insertion point, every block dims to 0.5. With a selection, all but the
// selected block dim.
TimelineEditor::BlockLook TimelineEditor::lookAt(std::size_t index) const {
    const int i = static_cast<int>(index);
    if (isCopying()) {
        const bool inside = i >= m_rangeStart && i <= m_rangeEnd;
        return {inside ? 1.0 : 0.4, i == m_rangeStart, inside};
    }
    if (isAdding()) return {0.5, false, false};
    if (m_selected) {
        const bool selected = itemAt(index) == m_selected;
        return {selected ? 1.0 : 0.4, selected, false};
    }
    return {};
}

// Clears the selection, the insertion point, the copy range and the scaling flag without telling
// anyone; callers notify when they need to.
void TimelineEditor::resetSelection() {
    m_rangeStart = m_rangeEnd = -1;
    m_insertion = -1;
    m_selected.reset();
    m_scaling = false;
}

void TimelineEditor::markModified(VXTrack& current) const {
    // An already modified track is left alone, so the notification is posted only on the change of
    // state.
    if (current.trackState() == VXTrack::kTrackStateModified) return;
    current.setTrackState(VXTrack::kTrackStateModified);
    // The track tells its observers itself when it changes state; a change made directly
    // through setTrackState needs the same word, or titles would not gain their mark.
    if (m_hooks.post) m_hooks.post(kTrackModifiedNotification, &current);
}

// ---- selection ----

TimelineEditor::Layout TimelineEditor::trackItemWasSelected(std::size_t index) {
    const auto item = itemAt(index);
    if (!item) return Layout::None;
    watchTrack();
    const int i = static_cast<int>(index);
    // In copy mode a tap moves an end of the range. With a range of 3..7, a tap on 5 gives 3..5
    // and a tap on 1 gives 1..7.
    if (isCopying()) {
        if (i >= m_rangeStart) {
            m_rangeEnd = i;
        } else {
            m_rangeStart = i;
        }
        m_insertion = -1;
        return Layout::Plain;
    }
    // When the timeline cannot be edited, a tap hands the block to the jumpTo hook instead of
    // selecting it.
    if (!canEdit()) {
        if (m_hooks.jumpTo) m_hooks.jumpTo(item);
        return Layout::None;
    }
    // Tapping the selected block again deselects it.
    if (m_selected == item) {
        deselectAllTrackItems();
        return Layout::Plain;
    }
    m_insertion = -1;
    m_selected = item;
    if (m_hooks.selectionChanged) m_hooks.selectionChanged(item);
    return Layout::Animated;
}

TimelineEditor::Layout TimelineEditor::trackItemWasSelectedAtBoundary(std::size_t index,
                                                                      bool right) {
    if (!canEdit() || !itemAt(index)) return Layout::None;
    // A tap on the right edge puts the point after the block (index + 1), and one on the left edge
    // puts it before.
    selectIndex(static_cast<int>(index) + (right ? 1 : 0));
    return Layout::Animated;
}

TimelineEditor::Layout TimelineEditor::selectIndex(int index) {
    // Choosing the current point again takes it away. In copy mode only the point goes and the
    // range stays.
    if (index == m_insertion) {
        if (isCopying()) {
            m_insertion = -1;
            return Layout::Plain;
        }
        return deselectAllTrackItems();
    }
    // Points between two blocks of the copy range are refused. Points before its first block or
    // after its last are allowed.
    if (isCopying() && index > m_rangeStart && index <= m_rangeEnd) return Layout::None;
    m_insertion = index;
    return Layout::Animated;
}

TimelineEditor::Layout TimelineEditor::dividerDidDismiss() {
    // Outside copy mode, dismissing the divider clears all selection.
    if (!isCopying()) return deselectAllTrackItems();
    m_insertion = -1;
    return Layout::Animated;
}

TimelineEditor::Layout TimelineEditor::deselectAllTrackItems() {
    resetSelection();
    if (m_hooks.selectionChanged) m_hooks.selectionChanged(nullptr);
    return Layout::Animated;
}

void TimelineEditor::trackChanged() {
    resetSelection();
    // The undo history belongs to the previous track, so it is dropped along with the selection.
    m_undo.clear();
}

// ---- copy and paste ----

bool TimelineEditor::trackItemCanCopy() const { return canEdit(); }

TimelineEditor::Layout TimelineEditor::trackItemWasDoubleTapped(std::size_t index) {
    if (!trackItemCanCopy()) return Layout::None;
    return doubleTap(index);
}

// Starts a copy range from the tapped block to the last block, dropping any selection and point.
// In copy mode it cancels the range instead.
TimelineEditor::Layout TimelineEditor::doubleTap(std::size_t index) {
    const auto current = track();
    if (!current || index >= current->trackItems().size()) return Layout::None;
    if (m_selected) {
        m_selected.reset();
        if (m_hooks.selectionChanged) m_hooks.selectionChanged(nullptr);
    }
    m_insertion = -1;
    if (isCopying()) {
        m_rangeStart = m_rangeEnd = -1;
        return Layout::Animated;
    }
    m_rangeStart = static_cast<int>(index);
    m_rangeEnd = static_cast<int>(current->trackItems().size()) - 1;
    // The range hint is shown only when the range holds more than one block.
    if (m_rangeEnd > m_rangeStart) notice(kRangeHintNotice);
    return Layout::Animated;
}

TimelineEditor::Layout TimelineEditor::pasteButtonPressed() {
    // Both a range and an insertion point are needed to paste.
    if (!isCopying() || !isAdding()) return Layout::None;
    Action action(*this);
    return paste();
}

TimelineEditor::Layout TimelineEditor::paste() {
    const auto current = track();
    if (!current) return Layout::None;
    // A copy of the block list is edited and set back in one call.
    std::vector<std::shared_ptr<VXTrackItem>> items = current->trackItems();
    const int count = static_cast<int>(items.size());
    const int start = std::clamp(m_rangeStart, 0, count - 1);
    const int end = std::clamp(m_rangeEnd, start, count - 1);
    // A point equal to the count appends at the end.
    const int at = std::clamp(m_insertion, 0, count);

    std::vector<std::shared_ptr<VXTrackItem>> copies;
    // Copies are made before inserting, so the range still names the originals while they are
    // read.
    for (int i = start; i <= end; ++i) copies.push_back(items[static_cast<std::size_t>(i)]->copy());
    const int pasted = static_cast<int>(copies.size());
    // All copies go in at once: the engine never sees half a paste.
    items.insert(items.begin() + at, copies.begin(), copies.end());
    current->setTrackItems(std::move(items));

    // A point at the range's left edge lies before the range too.
    if (at <= m_rangeStart) {
        // Example: a range of 2..3 pasted at 1 shifts to 4..5, so it keeps marking the same
        // blocks. A paste after the range leaves it as it was.
        m_rangeStart += pasted;
        m_rangeEnd += pasted;
    }
    m_insertion = -1;
    markModified(*current);
    if (m_hooks.post) m_hooks.post(kTrackLengthChangedNotification, nullptr);
    if (m_hooks.pasted) m_hooks.pasted();
    return Layout::Animated;
}

TimelineEditor::Layout TimelineEditor::copySelection() {
    if (!canEdit() || isCopying()) return Layout::None;
    const int index = selectedItemIndex();
    if (index < 0) return Layout::None;
    // doubleTap clears the selection and starts the range at the block that was selected.
    return doubleTap(static_cast<std::size_t>(index));
}

TimelineEditor::Layout TimelineEditor::pasteSelection() {
    if (!canEdit() || !isCopying()) return Layout::None;
    // Without a point, the paste goes right after the range.
    if (!isAdding()) m_insertion = m_rangeEnd + 1;
    Action action(*this);
    return paste();
}

// ---- adding and deleting ----

TimelineEditor::Layout TimelineEditor::addTrackItem(std::shared_ptr<VXTrackItem> item) {
    const auto current = track();
    if (!current || !item) return Layout::None;
    {
        Action action(*this);
        const std::size_t count = current->trackItems().size();
        // A point past the end is held to the end; with no point, the block is appended.
        const std::size_t at =
            m_insertion >= 0 ? std::min<std::size_t>(std::size_t(m_insertion), count) : count;
        current->insertTrackItem(item, at);
        if (m_hooks.event) m_hooks.event("Added track block");
    }
    // The new block is selected only after the action has closed, so the selection is not part of
    // the undo step.
    deselectAllTrackItems();
    if (const auto index = current->indexOfTrackItem(*item)) trackItemWasSelected(*index);
    return Layout::Animated;
}

TimelineEditor::Layout TimelineEditor::removeTrackItem(std::size_t index) {
    if (!itemAt(index)) return Layout::None;
    Action action(*this);
    // In copy mode the whole range is deleted, whatever index was given.
    const Layout layout = isCopying() ? removeRange() : removeOne(index);
    if (layout == Layout::None) return layout;
    deselectAllTrackItems();
    return Layout::Animated;
}

TimelineEditor::Layout TimelineEditor::removeOne(std::size_t index) {
    const auto current = track();
    const auto item = itemAt(index);
    // When the track refuses to remove the block, the notice is shown and nothing changes.
    if (!current->removeTrackItem(*item)) {
        notice(kZeroChordsNotice);
        return Layout::None;
    }
    return Layout::Animated;
}

TimelineEditor::Layout TimelineEditor::removeRange() {
    const auto current = track();
    const int count = static_cast<int>(current->trackItems().size());
    const int start = std::clamp(m_rangeStart, 0, count - 1);
    const int end = std::clamp(m_rangeEnd, start, count - 1);
    // Blocks are removed from the last to the first, so the indexes of blocks still to be removed
    // do not move.
    for (int i = end; i >= start; --i) {
        const auto item = itemAt(static_cast<std::size_t>(i));
        if (!item || !current->removeTrackItem(*item)) notice(kZeroChordsNotice);
    }
    return Layout::Animated;
}

TimelineEditor::Layout TimelineEditor::deleteSelection() {
    if (!canEdit()) return Layout::None;
    // In copy mode the range's start index stands for the whole range.
    if (isCopying()) return removeTrackItem(static_cast<std::size_t>(m_rangeStart));
    const int index = selectedItemIndex();
    if (index < 0) return Layout::None;
    return removeTrackItem(static_cast<std::size_t>(index));
}

// ---- shifting by one beat ----

bool TimelineEditor::trackItemCanMove(std::size_t index) const {
    if (!canEdit()) return false;
    // With a block selected, only that block may move; with none, any block may.
    return !m_selected || itemAt(index) == m_selected;
}

TimelineEditor::Layout TimelineEditor::addBeatBeforeTrackItem(std::size_t index) {
    const auto current = track();
    if (!canEdit() || !current || index >= current->trackItems().size()) return Layout::None;
    if (index == 0) {
        notice(kFirstChordNotice);
        return Layout::None;
    }
    Action action(*this);
    const auto before = current->trackItems()[index - 1];
    // A beat goes in before the block by growing the spacer before it by one, or by inserting a
    // new one-beat spacer at the block's index, which pushes the block one place along.
    if (before->blockType() == kBlockTypeSpacer) {
        before->setBeatCount(before->beatCount() + 1);
    } else {
        current->insertTrackItem(std::make_shared<VXTrackItem>(0, 0, kBlockTypeSpacer, 1), index);
    }
    return Layout::Animated;
}

TimelineEditor::Layout TimelineEditor::removeBeatBeforeTrackItem(std::size_t index) {
    const auto current = track();
    if (!canEdit() || !current || index >= current->trackItems().size()) return Layout::None;
    if (index == 0) {
        notice(kFirstChordNotice);
        return Layout::None;
    }
    const auto before = current->trackItems()[index - 1];
    // With no spacer before the block there is no beat to take, so the notice is shown and nothing
    // is changed.
    if (before->blockType() != kBlockTypeSpacer) {
        notice(kNoFurtherNotice);
        return Layout::Animated;
    }
    Action action(*this);
    if (before->beatCount() <= 1) {
        // Taken out whole rather than left at zero beats for the engine to meet first.
        current->removeTrackItem(*before);
    } else {
        before->setBeatCount(before->beatCount() - 1);
    }
    return Layout::Animated;
}

TimelineEditor::Layout TimelineEditor::shiftSelection(int direction) {
    const int index = selectedItemIndex();
    if (index < 0 || direction == 0 || !trackItemCanMove(std::size_t(index))) return Layout::None;
    // A positive direction adds a beat before the block, moving it later; a negative one takes a
    // beat away.
    return direction > 0 ? addBeatBeforeTrackItem(std::size_t(index))
                         : removeBeatBeforeTrackItem(std::size_t(index));
}

// ---- stretching ----

bool TimelineEditor::canResize() const { return !m_hooks.canResize || m_hooks.canResize(); }

void TimelineEditor::beginScale() {
    if (!m_selected || !canResize()) return;
    // The gesture's undo action opens only once, and the starting length is recorded, so every
    // scale is measured from the gesture's start rather than building on the last step.
    if (!m_scaling) beginGesture();
    m_scaling = true;
    m_scaleStartBeats = m_selected->beatCount();
}

bool TimelineEditor::scaleSelectedTrack(double scale) {
    // Checked here, not by each gesture: every way of stretching a block ends up in this call.
    if (!m_selected || !canResize()) return false;
    if (!m_scaling) beginScale();
    Action action(*this);
    // The new length comes from the scale and the length when the gesture began.
    const std::uint32_t beats = m_metrics.pinchedBeats(scale, m_scaleStartBeats);
    const bool changed = beats != m_selected->beatCount();
    if (changed) m_selected->setBeatCount(beats);
    // An ending block stretched to anything but one bar becomes a normal block.
    if (m_selected->blockType() == kBlockTypeEnding && beats != m_metrics.beatsPerBar())
        m_selected->setBlockType(kBlockTypeNormal);
    if (changed && m_hooks.selectedItemUpdated) m_hooks.selectedItemUpdated(m_selected);
    return changed;
}

void TimelineEditor::endScale() {
    // Closes the undo action that beginScale opened; without an open gesture it does nothing.
    if (!m_scaling) return;
    m_scaling = false;
    endGesture();
}

// ---- comments ----

void TimelineEditor::setComment(std::uint32_t barIndex, const std::string& text) {
    const auto current = track();
    if (!current) return;
    std::string stored;
    for (const VXTrackComment& comment : current->comments()) {
        // Finds the text stored at this bar; no comment there reads as empty text.
        if (comment.barIndex() == barIndex) stored = comment.comment().value_or("");
    }
    // Setting the same text again records no undo step.
    if (stored == text) return;
    Action action(*this);
    // Empty text removes the bar's comment rather than storing an empty one.
    current->setComment(text.empty() ? std::nullopt : std::optional<std::string>(text), barIndex);
}

// ---- keyboard ----

TimelineEditor::Layout TimelineEditor::moveSelection(int direction, std::size_t firstInView) {
    const auto current = track();
    if (!current || !canEdit() || current->trackItems().empty() || direction == 0)
        return Layout::None;
    const auto& items = current->trackItems();
    const int count = static_cast<int>(items.size());
    // With only a point, the arrows move the point, held between 0 and the count.
    if (isAdding() && !isCopying()) {
        const int at = std::clamp(m_insertion + direction, 0, count);
        if (at == m_insertion) return Layout::None;
        m_insertion = at;
        return Layout::Animated;
    }
    // Spacers are skipped by keyboard moves.
    auto visible = [&](int i) {
        return i >= 0 && i < count && items[std::size_t(i)]->blockType() != kBlockTypeSpacer;
    };
    if (isCopying()) {
        // In copy mode the arrows move the range's end, never before its start.
        const int end = std::clamp(m_rangeEnd + direction, m_rangeStart, count - 1);
        if (end == m_rangeEnd) return Layout::None;
        m_rangeEnd = end;
        return Layout::Plain;
    }
    int target = -1;
    const int from = selectedItemIndex();
    // With no selection, the first non-spacer block from the first block in view onward is
    // selected.
    if (from < 0) {
        for (int i = int(std::min<std::size_t>(firstInView, std::size_t(count - 1))); i < count;
             ++i) {
            if (visible(i)) {
                target = i;
                break;
            }
        }
    } else {
        // Walks in the given direction past spacers and stops at either end of the track.
        for (int i = from + direction; i >= 0 && i < count; i += direction) {
            if (visible(i)) {
                target = i;
                break;
            }
        }
    }
    if (target < 0 || itemAt(std::size_t(target)) == m_selected) return Layout::None;
    return trackItemWasSelected(std::size_t(target));
}

TimelineEditor::Layout TimelineEditor::toggleInsertionPoint() {
    const auto current = track();
    if (!current || !canEdit()) return Layout::None;
    if (isAdding()) return dividerDidDismiss();
    const int count = static_cast<int>(current->trackItems().size());
    // The point goes after the range, after the selected block, or at the end, in that order of
    // preference; the selection is dropped before it is placed.
    int at = count;
    if (isCopying()) {
        at = m_rangeEnd + 1;
    } else if (const int selected = selectedItemIndex(); selected >= 0) {
        at = selected + 1;
    }
    if (m_selected) {
        m_selected.reset();
        if (m_hooks.selectionChanged) m_hooks.selectionChanged(nullptr);
    }
    return selectIndex(std::clamp(at, 0, count));
}

// ---- undo ----

void TimelineEditor::beginGesture() { m_undo.beginAction(track()); }

void TimelineEditor::endGesture() { m_undo.endAction(track()); }

bool TimelineEditor::canUndo() { return m_undo.canUndo(track()); }

bool TimelineEditor::canRedo() { return m_undo.canRedo(track()); }

TimelineEditor::Layout TimelineEditor::undo() {
    // Refused while an action or gesture is still open. The selection is reset first because the
    // restored track may have other blocks at its indexes.
    if (m_undo.isInAction() || !m_undo.canUndo(track())) return Layout::None;
    resetSelection();
    if (!m_undo.undo(track())) return Layout::None;
    return restoreFinished();
}

TimelineEditor::Layout TimelineEditor::redo() {
    if (m_undo.isInAction() || !m_undo.canRedo(track())) return Layout::None;
    resetSelection();
    if (!m_undo.redo(track())) return Layout::None;
    return restoreFinished();
}

TimelineEditor::Layout TimelineEditor::restoreFinished() {
    // After a restore nothing is selected, the track is marked as modified and its length is
    // announced.
    if (m_hooks.selectionChanged) m_hooks.selectionChanged(nullptr);
    if (const auto current = track()) markModified(*current);
    if (m_hooks.post) m_hooks.post(kTrackLengthChangedNotification, nullptr);
    // The length change may have moved the loop markers by the rules for edits; an undone
    // edit puts them back exactly where they were.
    if (m_hooks.restoreLoopBars) m_hooks.restoreLoopBars(m_undo.restoredLoopBars());
    return Layout::Animated;
}

}  // namespace korvane
