#pragma once

namespace korvane {

// Links the file panels' artwork (and the timeline's, whose preview buttons the recording rows
// share) into the program; safe to call again. Main thread only.
void initFilesResources();

}  // namespace korvane
