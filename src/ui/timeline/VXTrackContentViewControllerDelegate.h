#pragma once

#include <memory>

namespace korvane {

class VXTrackItem;

// What the timeline tells its owner, the track editor. All calls arrive on the main thread.
class VXTrackContentViewControllerDelegate {
  public:
    virtual ~VXTrackContentViewControllerDelegate() = default;

    // The single selected block changed; null when nothing is selected.
    virtual void selectedTrackItemDidChange(const std::shared_ptr<VXTrackItem>& item) = 0;
    // The selected block changed its length.
    virtual void selectedTrackItemDidUpdate(const std::shared_ptr<VXTrackItem>& item) = 0;
    // Whether blocks may be edited now (the editor's edit mode); the block is not looked at.
    virtual bool canEditTrackItem(const std::shared_ptr<VXTrackItem>& item) = 0;
    // Play from this block.
    virtual void jumpToTrackItem(const std::shared_ptr<VXTrackItem>& item) = 0;
    // A bar comment started editing: the editor catches taps elsewhere to end it.
    virtual void hasBecomeFirstResponder() = 0;
    // No bar comment is being edited any more (Return, Esc, a tap elsewhere).
    virtual void hasResignedFirstResponder() {}
};

}  // namespace korvane
