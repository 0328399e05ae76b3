// What the track editor passes on to its timeline and key selector for the views it owns.
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/editor/VXTrackEditorViewController.h"
#include "ui/keys/VXKeySelectorViewController.h"
#include "ui/timeline/VXTrackContentViewController.h"
#include "ui/timeline/VXTrackItemView.h"

namespace korvane {

// ---- timeline hand-off ----

void VXTrackEditorViewController::timelineSetMustZoom(bool mustZoom) {
    // Each timeline call here forwards to m_timeline, which loadView creates, so none of them may
    // run before the view is loaded.
    m_timeline->setMustZoom(mustZoom);
}
void VXTrackEditorViewController::timelineDeselectAllTrackItems() {
    m_timeline->deselectAllTrackItems();
}
void VXTrackEditorViewController::timelineLayoutAnimated(bool animated) {
    m_timeline->layoutAnimated(animated);
}
bool VXTrackEditorViewController::timelineIsAdding() const { return m_timeline->isAdding(); }
void VXTrackEditorViewController::timelineAddTrackItem(const std::shared_ptr<VXTrackItem>& item) {
    // A new VXTrackItemView wraps the model item before the timeline receives it.
    m_timeline->addTrackItem(new VXTrackItemView(item));
}
void VXTrackEditorViewController::timelineScaleSelectedTrack(const VXGesture& pinch) {
    m_timeline->scaleSelectedTrack(pinch);
}
void VXTrackEditorViewController::timelineResignInput() { m_timeline->resignInput(); }
void VXTrackEditorViewController::timelineRenderBarLabels() { m_timeline->renderBarLabels(); }
void VXTrackEditorViewController::timelineRemoveBarButtonLimits() {
    m_timeline->removeBarButtonLimits();
}
void VXTrackEditorViewController::timelineSetTransportAlpha(qreal alpha, bool touchable) {
    // The record and count-in buttons both fade to alpha over kModeSeconds, while touchability
    // changes at once, so a fading button stops taking taps straight away.
    for (VXButton* button : {m_timeline->recordButton(), m_timeline->countinButton()}) {
        VXAnimator::fade(button, alpha, kModeSeconds);
        button->setUserInteractionEnabled(touchable);
    }
}

// ---- key selector hand-off ----

void VXTrackEditorViewController::keySelectorSetCurrentKey(int key) {
    // Forwards to m_keySelector, whose view loadView moves into its host.
    m_keySelector->setCurrentKey(key);
}
void VXTrackEditorViewController::keySelectorSetCurrentBlockType(int blockType, int variation) {
    m_keySelector->setCurrentBlockType(blockType, variation);
}
void VXTrackEditorViewController::keySelectorSetEndEnabled(bool enabled) {
    m_keySelector->setEndEnabled(enabled);
}
void VXTrackEditorViewController::keySelectorRedrawKeys() { m_keySelector->redrawKeys(); }

}  // namespace korvane
