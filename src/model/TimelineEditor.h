#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "model/TimelineMetrics.h"
#include "model/TimelineUndoStack.h"

namespace korvane {

class VXTrack;
class VXTrackItem;

// The timeline's editing of the current track: the selected block, the insertion point, the
// copy range, and every edit made through them (insert, delete, copy and paste, single-beat
// shifts through spacers, stretching), each applied at once to the track, each refusal told
// as a notice, each user action one undo step. Block indexes are track indexes; the views
// follow the track. thread: main
class TimelineEditor {
  public:
    static constexpr const char* kZeroChordsNotice = "You can't have zero chords.";
    static constexpr const char* kFirstChordNotice = "You can't move the first chord.";
    static constexpr const char* kNoFurtherNotice = "You can't move this item any further.";
    static constexpr const char* kRangeHintNotice =
        "Tap on one of the selected chords to change selection.";
    // A bar comment holds at most this many characters, wherever it is typed.
    static constexpr std::size_t kMaxCommentLength = 10;

    // How the timeline should lay itself out after an operation.
    enum class Layout { None, Plain, Animated };

    // How one block looks in the current mode.
    struct BlockLook {
        double alpha = 1.0;
        bool selected = false;
        bool copying = false;
    };

    struct Hooks {
        std::function<std::shared_ptr<VXTrack>()> track;
        // Edit mode of the editor.
        std::function<bool()> canEdit;
        std::function<void(const std::string&)> notice;
        // Usage events ("EVENT: %@" phrases).
        std::function<void(const std::string&)> event;
        std::function<void(const std::shared_ptr<VXTrackItem>&)> selectionChanged;
        std::function<void(const std::shared_ptr<VXTrackItem>&)> selectedItemUpdated;
        std::function<void(const std::shared_ptr<VXTrackItem>&)> jumpTo;
        // Named notification; a null poster stands for the timeline.
        std::function<void(const char* name, const void* object)> post;
        // Blocks were pasted: the loop markers cover the whole track again.
        std::function<void()> pasted;
        // The loop markers, read before and after each edit and put back by undo and redo.
        std::function<TrackSnapshot::LoopBars()> loopBars;
        std::function<void(const TrackSnapshot::LoopBars&)> restoreLoopBars;
        // Whether blocks may change length now (not in a cadenza genre); none: always.
        std::function<bool()> canResize;
    };

    TimelineEditor(Hooks hooks, const TimelineMetrics& metrics);

    // ---- state ----
    // The editor's edit mode: everything that changes the track needs it.
    bool canEdit() const;
    std::shared_ptr<VXTrackItem> selectedTrackItem() const { return m_selected; }
    // Track index of the selected block, -1 when none.
    int selectedItemIndex() const;
    // Insertion point between blocks (0 … block count), -1 when none.
    int selectedIndex() const { return m_insertion; }
    bool isAdding() const { return m_insertion != -1; }
    int selectionStartIndex() const { return m_rangeStart; }
    int selectionEndIndex() const { return m_rangeEnd; }
    bool isCopying() const { return m_rangeStart >= 0; }
    BlockLook lookAt(std::size_t index) const;

    // ---- what the block views report ----
    // A tap on a block's body.
    Layout trackItemWasSelected(std::size_t index);
    // A tap in a block's left / right edge zone.
    Layout trackItemWasSelectedAtBoundary(std::size_t index, bool right);
    Layout selectIndex(int index);
    Layout dividerDidDismiss();
    bool trackItemCanCopy() const;
    Layout trackItemWasDoubleTapped(std::size_t index);
    bool trackItemCanMove(std::size_t index) const;
    Layout addBeatBeforeTrackItem(std::size_t index);
    Layout removeBeatBeforeTrackItem(std::size_t index);
    Layout removeTrackItem(std::size_t index);

    // ---- what the editor asks ----
    // A new block at the insertion point (the end when none), then selected.
    Layout addTrackItem(std::shared_ptr<VXTrackItem> item);
    Layout pasteButtonPressed();
    Layout deselectAllTrackItems();
    // Stretching the selected block: the start of a pinch, then each new scale. True when the
    // block's length changed; never while blocks may not be resized.
    void beginScale();
    bool scaleSelectedTrack(double scale);
    void endScale();
    bool isScaling() const { return m_scaling; }
    bool canResize() const;
    // Comment typed for a bar; an unchanged text is not stored.
    void setComment(std::uint32_t barIndex, const std::string& text);

    // ---- keyboard ----
    // Next / previous visible block; with nothing selected, `firstInView` is selected. With an
    // insertion point and no copy range, the point moves one place instead.
    Layout moveSelection(int direction, std::size_t firstInView);
    // Insert: an insertion point after the selected block (after the copy range, or at the
    // end, when none); pressed again, it goes away. A key chosen then adds a block there.
    Layout toggleInsertionPoint();
    // Ctrl+C: a copy range from the selected block; Ctrl+V: paste at the insertion point, or
    // right after the range when there is none.
    Layout copySelection();
    Layout pasteSelection();
    // Delete: the selected block, or the whole copy range.
    Layout deleteSelection();
    // Alt+arrow: the selected block one beat right (+1) or left (-1).
    Layout shiftSelection(int direction);

    // ---- undo ----
    // A gesture made of several edits (a long-press drag, a pinch) as one step.
    void beginGesture();
    void endGesture();
    bool canUndo();
    bool canRedo();
    Layout undo();
    Layout redo();
    // Another track was loaded: selection and history start afresh.
    void trackChanged();
    // Starts the history of the current track (after a reload).
    void watchTrack() { m_undo.watch(track()); }

  private:
    class Action;

    std::shared_ptr<VXTrack> track() const;
    void notice(const char* text) const;
    std::shared_ptr<VXTrackItem> itemAt(std::size_t index) const;
    void resetSelection();
    void markModified(VXTrack& track) const;
    Layout doubleTap(std::size_t index);
    Layout removeOne(std::size_t index);
    Layout removeRange();
    Layout paste();
    Layout restoreFinished();

    Hooks m_hooks;
    const TimelineMetrics& m_metrics;
    TimelineUndoStack m_undo;
    std::shared_ptr<VXTrackItem> m_selected;
    int m_insertion = -1;
    int m_rangeStart = -1;
    int m_rangeEnd = -1;
    std::uint32_t m_scaleStartBeats = 0;
    bool m_scaling = false;
};

}  // namespace korvane
