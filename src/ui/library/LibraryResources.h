#pragma once

namespace korvane {

// Links the genre browser's artwork into the program (a static library's resources are dropped
// unless something refers to them). Safe to call again.
void initLibraryResources();

}  // namespace korvane
