#pragma once

namespace korvane {

// Links the key selector's artwork into the program; safe to call again.
void initKeysResources();

}  // namespace korvane
