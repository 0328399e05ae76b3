// The timeline's editing as the user drives it: what the block views report, the editor's
// own operations (adding, undo, stretching) and the keys and wheel.
#include <QKeyEvent>
#include <QWheelEvent>
#include <algorithm>

#include "engine/VXKeyPreviewPlayer.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "ui/timeline/VXNewSequenceDividerView.h"
#include "ui/timeline/VXTrackContentViewController.h"
#include "ui/timeline/VXTrackItemView.h"
#include "ui/timeline/VXTrackScrollView.h"

namespace korvane {

// ---- block reports ----

bool VXTrackContentViewController::trackItemCanMove(VXTrackItemView& view) {
    // indexOf gives -1 for a view that is not in m_views. Such a view is refused a move here, so
    // the editor is never asked about a negative index.
    const int index = indexOf(view);
    return index >= 0 && m_editor->trackItemCanMove(std::size_t(index));
}

// The view is not looked at: the editor answers for every block at once.
bool VXTrackContentViewController::trackItemCanCopy(VXTrackItemView&) {
    return m_editor->trackItemCanCopy();
}

// A new length shifts every block after this one, so the whole strip is laid out again, not just
// this view.
void VXTrackContentViewController::trackItemDidChangeLength(VXTrackItemView&, int) { layout(); }

void VXTrackContentViewController::trackItemWasSelected(VXTrackItemView& view) {
    const int index = indexOf(view);
    if (index < 0) return;
    // Whether a copy was under way is read before apply, because selecting may end the copying.
    // The marquee is repainted only in that case, and only while its QPointer still holds it.
    const bool copying = m_editor->isCopying();
    apply(m_editor->trackItemWasSelected(std::size_t(index)));
    if (copying && m_marquee) m_marquee->update();
}

// The boundary flag tells the editor which edge was hit: false for the left edge here, true for
// the right edge in the next method.
void VXTrackContentViewController::trackItemWasSelectedAtLeftBoundary(VXTrackItemView& view) {
    const int index = indexOf(view);
    if (index >= 0) apply(m_editor->trackItemWasSelectedAtBoundary(std::size_t(index), false));
}

void VXTrackContentViewController::trackItemWasSelectedAtRightBoundary(VXTrackItemView& view) {
    const int index = indexOf(view);
    if (index >= 0) apply(m_editor->trackItemWasSelectedAtBoundary(std::size_t(index), true));
}

void VXTrackContentViewController::trackItemWasDoubleTapped(VXTrackItemView& view) {
    const int index = indexOf(view);
    if (index >= 0) apply(m_editor->trackItemWasDoubleTapped(std::size_t(index)));
}

void VXTrackContentViewController::addBeatBeforeTrackItem(VXTrackItemView& view) {
    const int index = indexOf(view);
    if (index >= 0) apply(m_editor->addBeatBeforeTrackItem(std::size_t(index)));
}

void VXTrackContentViewController::removeBeatBeforeTrackItem(VXTrackItemView& view) {
    const int index = indexOf(view);
    if (index >= 0) apply(m_editor->removeBeatBeforeTrackItem(std::size_t(index)));
}

void VXTrackContentViewController::removeTrackItem(VXTrackItemView& view) {
    const int index = indexOf(view);
    if (index >= 0) apply(m_editor->removeTrackItem(std::size_t(index)));
}

// A preview only: the track is not changed and no undo step is made.
void VXTrackContentViewController::playTrackItem(const std::shared_ptr<VXTrackItem>& item) {
    m_previewPlayer->playSoundForTrackItem(item);
}

double VXTrackContentViewController::beatWidthScale() { return m_metrics.beatWidthScale(); }

// Every move between this call and endGesture in trackItemMoveEnded becomes one undo step. A drag
// that passes over several blocks is therefore undone in one go.
void VXTrackContentViewController::trackItemMoveBegan(VXTrackItemView&) {
    m_editor->beginGesture();
}

void VXTrackContentViewController::trackItemMoveEnded(VXTrackItemView&) { m_editor->endGesture(); }

void VXTrackContentViewController::trackItemPinched(VXTrackItemView& view, const VXGesture& pinch) {
    // Only the selected block stretches, as with the editor's own pinch.
    if (view.trackItem() == m_editor->selectedTrackItem()) scaleSelectedTrack(pinch);
}

// ---- editor operations ----

void VXTrackContentViewController::addTrackItem(VXTrackItemView* view) {
    // A null view is ignored, and nothing is added to the track.
    if (view == nullptr) return;
    // The view is put inside the strip's content view, so it scrolls with the other blocks.
    view->setParent(m_strip->contentView());
    view->setNotificationCenter(&m_c.notifications);
    view->setDelegate(this);
    view->setProperty("fresh", true);
    // It is stacked beneath the siblings already in the content view.
    view->lower();
    view->show();
    // The view joins before the block does, so the track's notices find it in place.
    const auto track = currentTrack();
    const std::size_t count = track ? track->trackItems().size() : 0;
    // selectedIndex is -1 when there is no insertion point, and then the view goes to the end. For
    // example, with 5 blocks an insertion point of 2 puts the view at index 2, and 9 is clamped to
    // 5, the end. The second clamp to m_views.size() keeps the insert inside the vector even when
    // views and blocks differ in number.
    const int insertion = m_editor->selectedIndex();
    const std::size_t at =
        insertion >= 0 ? std::min<std::size_t>(std::size_t(insertion), count) : count;
    m_views.insert(m_views.begin() + static_cast<std::ptrdiff_t>(std::min(at, m_views.size())),
                   view);
    // The editor adds the view's block to the track and returns which layout is needed.
    apply(m_editor->addTrackItem(view->trackItem()));
}

void VXTrackContentViewController::deselectAllTrackItems() {
    apply(m_editor->deselectAllTrackItems());
}

void VXTrackContentViewController::undo() {
    resignInput();  // a comment being typed is a change of its own, taken back first
    // restored does nothing when the editor reports Layout::None, for example when there is
    // nothing to undo.
    restored(m_editor->undo());
}

void VXTrackContentViewController::redo() {
    resignInput();
    restored(m_editor->redo());
}

void VXTrackContentViewController::restored(TimelineEditor::Layout layout) {
    // None means the track did not change, so nothing is laid out or redrawn.
    if (layout == TimelineEditor::Layout::None) return;
    // The blocks, the bar labels and the comment fields all show the track as it is now.
    apply(layout);
    // Undo can bring back bars and comments, not only blocks, so the ruler is rebuilt after the
    // blocks.
    renderBarLabels();
    showComments();
}

// Without a selected block the whole gesture is ignored, including its end.
void VXTrackContentViewController::scaleSelectedTrack(VXGestureState state, double scale) {
    if (!m_editor->selectedTrackItem()) return;
    // Began opens the scale and then, in the same call, applies the first scale value too.
    if (state == VXGestureState::Began) m_editor->beginScale();
    bool changed = false;
    if (state == VXGestureState::Began || state == VXGestureState::Changed)
        changed = m_editor->scaleSelectedTrack(scale);
    // Ended and Cancelled only close the scale; the scale value they carry is not applied.
    if (state == VXGestureState::Ended || state == VXGestureState::Cancelled) m_editor->endScale();
    // Views are laid out only when the editor reports an actual change. The block's own view goes
    // first, then the strip around it.
    if (changed) {
        if (VXTrackItemView* view = selectedTrackItem()) view->layout();
        layout();
    }
}

void VXTrackContentViewController::dividerDidDismiss(VXNewSequenceDividerView&) {
    apply(m_editor->dividerDidDismiss());
}

// ---- keyboard and wheel ----

int VXTrackContentViewController::firstIndexInView() const {
    // Returns the first view whose right edge lies past the scroll offset, which is the leftmost
    // block at least partly in view. For example, with offset 250 and blocks spanning 0–100 and
    // 100–300, the result is 1. It is 0 when there are no views or all of them lie left of the
    // offset.
    const double offset = m_strip->contentOffset();
    for (std::size_t i = 0; i < m_views.size(); ++i) {
        if (m_views[i]->frame().right() > offset) return static_cast<int>(i);
    }
    return 0;
}

void VXTrackContentViewController::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);
    // Keys edit only where a finger could: in edit mode. Elsewhere they go on to the screen.
    if (!m_editor->canEdit() && event->key() != Qt::Key_Escape) {
        VXView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            apply(m_editor->deleteSelection());
            break;
        case Qt::Key_C:
            // C, V, Z, Y and Return without Ctrl are not timeline keys here, so they go on to the
            // base class unaccepted.
            if (!ctrl) return VXView::keyPressEvent(event);
            apply(m_editor->copySelection());
            break;
        case Qt::Key_V:
            if (!ctrl) return VXView::keyPressEvent(event);
            apply(m_editor->pasteSelection());
            break;
        case Qt::Key_Z:
            if (!ctrl) return VXView::keyPressEvent(event);
            // Ctrl+Shift+Z redoes, and Ctrl+Z undoes.
            shift ? redo() : undo();
            break;
        case Qt::Key_Y:
            if (!ctrl) return VXView::keyPressEvent(event);
            redo();
            break;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // Right gives +1 and Left gives -1. With Alt the editor's shiftSelection runs; without
            // it, moveSelection runs and is also given the index of the first block in view.
            const int direction = event->key() == Qt::Key_Right ? 1 : -1;
            if (alt) {
                apply(m_editor->shiftSelection(direction));
            } else {
                apply(m_editor->moveSelection(direction, std::size_t(firstIndexInView())));
            }
            break;
        }
        case Qt::Key_Escape:
            deselectAllTrackItems();
            break;
        case Qt::Key_Insert:
            apply(m_editor->toggleInsertionPoint());
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Keyboards without Insert: Ctrl+Return.
            if (!ctrl) return VXView::keyPressEvent(event);
            apply(m_editor->toggleInsertionPoint());
            break;
        default:
            VXView::keyPressEvent(event);
            return;
    }
    // Only keys handled above reach this line; every other path has returned through the base
    // class.
    event->accept();
}

void VXTrackContentViewController::wheelEvent(QWheelEvent* event) {
    // Without Ctrl or without a selected block, the event is ignored so that it goes on to the
    // parent, for example to scroll.
    if (!event->modifiers().testFlag(Qt::ControlModifier) || !m_editor->selectedTrackItem()) {
        event->ignore();
        return;
    }
    // Each notch stretches or shrinks the selected block by one beat.
    const double steps = event->angleDelta().y() / 120.0;
    const auto item = m_editor->selectedTrackItem();
    // A stopped timer means this notch starts a new wheel pinch. The start length is taken once,
    // so each notch adds the same fraction. For example, for a 4-beat block two notches up give 1
    // + 2/4 = 1.5, which is 6 beats. max(1u, …) keeps a block of 0 beats from dividing by zero.
    if (!m_wheelPinchEnd.isActive()) {
        m_wheelScale = 1.0;
        m_wheelStartBeats = std::max(1u, item->beatCount());
        scaleSelectedTrack(VXGestureState::Began, 1.0);
    }
    // The scale is held at 0 or above, so many notches down never give a negative scale.
    m_wheelScale = std::max(0.0, m_wheelScale + steps / m_wheelStartBeats);
    scaleSelectedTrack(VXGestureState::Changed, m_wheelScale + 1e-9);
    // Restarting on every notch means the timer only runs out once the wheel rests.
    m_wheelPinchEnd.start();
    event->accept();
}

}  // namespace korvane
