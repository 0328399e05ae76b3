#pragma once

#include <string>

namespace korvane {

// A random (version 4) UUID in uppercase hex, 8-4-4-4-12. thread: any
std::string makeUuidString();

}  // namespace korvane
