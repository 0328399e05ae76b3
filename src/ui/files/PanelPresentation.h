#pragma once

namespace korvane {

class VXFilesPanel;
class VXView;

// Shows a file panel over a screen as a pseudo-modal overlay: its view fades in over 0.3 s on
// top of `host` and takes the keyboard; dismissing fades it out over 0.3 s, gives the keyboard
// back to `host` and then lets go of the panel and its view. Main thread only.
namespace panelpresentation {

void show(VXFilesPanel* panel, VXView* host);
// Safe from the panel's own reports: the panel is deleted later, not now.
void hide(VXFilesPanel* panel, VXView* host);

}  // namespace panelpresentation
}  // namespace korvane
