#pragma once

namespace korvane {

// Links the base's artwork into the program (a static library's resources are dropped unless
// something refers to them). Called by VXImageCache::instance(); safe to call again.
void initBaseResources();

}  // namespace korvane
