#pragma once

namespace korvane {

// Links the timeline's artwork into the program; safe to call again. Main thread only.
void initTimelineResources();

}  // namespace korvane
